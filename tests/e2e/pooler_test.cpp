// Many runs at once through PgBouncer, as a site with many terminals has them: a section
// whose list statement yields five values, for each of which the main statement runs. Behind
// transaction pooling the statements of one client may meet different server connections, so
// nothing that a run leaves on the server may be needed by a later statement of it, nor be
// found by another run; session pooling keeps one server connection per client. Every run
// ends with 0 and writes exactly the rows of its own five statement runs.
// Besides, psqlODBC leaves no named statement on the server unless the data source asks
// for it (UseServerSidePrepare).

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness.h"

namespace {

constexpr int kRuns = 50;
constexpr int kRowsPerValue = 200;
const std::vector<std::string> kValues = {"a", "b", "c", "d", "e"};

// A schema of the test on the shared server, dropped however the test ends.
struct Schema {
  const PgServer& server;
  std::string name;
  ~Schema() { server.Exec("SET client_min_messages TO warning; DROP SCHEMA " + name + " CASCADE;"); }
};

// The download file of `terminal`: every value's rows, "a-001" to "e-200", in order.
std::string ExpectedFile(const std::string& terminal) {
  std::vector<std::string> lines;
  for (const std::string& value : kValues) {
    for (int n = 1; n <= kRowsPerValue; ++n) {
      std::string number = std::to_string(n);
      number.insert(0, 3 - number.size(), '0');
      lines.push_back("\"" + value + "-" + number + "\",\"" + terminal + "\"\r\n");
    }
  }
  std::sort(lines.begin(), lines.end());
  std::string file;
  for (const std::string& line : lines) file += line;
  return file;
}

struct PoolCase {
  const char* name;
  const char* mode;
  std::vector<std::string> data_source;
};

void PrintTo(const PoolCase& c, std::ostream* os) { *os << c.name; }

class PoolerTest : public ::testing::TestWithParam<PoolCase> {};

TEST_P(PoolerTest, RunsAtOnceWriteTheirOwnRowsAndEndWithZero) {
  const PoolCase& c = GetParam();
  std::optional<PgServer> server = FindPgServer();
  ASSERT_TRUE(server);
  const Schema schema{*server, "pool_" + std::to_string(getpid()) + "_" + c.name};
  // The statements name their tables with the schema: a setting of the session (search_path)
  // does not follow a client from one server connection to the next.
  ASSERT_EQ(server->Exec("CREATE SCHEMA " + schema.name + ";"
                         "CREATE TABLE " + schema.name + ".liste AS"
                         " SELECT unnest(ARRAY['a', 'b', 'c', 'd', 'e']) AS w;"
                         "CREATE TABLE " + schema.name + ".daten AS SELECT w, g AS n FROM " +
                         schema.name + ".liste, generate_series(1, 200) g;"),
            0);
  PrivatePgBouncer pooler(c.mode);
  ToolTree tree;
  pooler.facts().AddDataSource(tree, "DB", c.data_source);
  tree.WriteLogin("PGSQL", "DB", server->user, server->password);
  tree.WriteStatements("PGSQL", "[GETFIR1]\nSQL001=SELECT w FROM " + schema.name +
                                    ".liste ORDER BY w\n"
                                    "[LAUF]\nSQL001=SELECT w || '-' || lpad(n::text, 3, '0'),"
                                    " '$parm01'\nSQL002=FROM " + schema.name +
                                    ".daten WHERE w = '$parm02'\n");
  std::vector<RunningTool> runs;
  for (int run = 0; run < kRuns; ++run) {
    const std::string number = std::to_string(run);
    runs.push_back(StartTool(tree, {"LAUF", "T" + number, "out" + number + ".dta", "1"}));
  }
  for (int run = 0; run < kRuns; ++run) {
    const std::string number = std::to_string(run);
    SCOPED_TRACE("run " + number);
    const RunResult r = runs[run].Wait();
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "1000 Saetze kopiert in Datei out" + number + ".dta \n");
    EXPECT_EQ(ReadFile(tree.work() / ("out" + number + ".dta")), ExpectedFile("T" + number));
  }
}

INSTANTIATE_TEST_SUITE_P(
    PoolerE2e, PoolerTest,
    ::testing::Values(PoolCase{"Transaction", "transaction", {}},
                      // The rows through a cursor, in a transaction of their own.
                      PoolCase{"TransactionWithACursor", "transaction",
                               {"UseDeclareFetch=1", "Fetch=100"}},
                      PoolCase{"Session", "session", {}}),
    [](const ::testing::TestParamInfo<PoolCase>& info) { return info.param.name; });

struct PrepareCase {
  const char* name;
  std::vector<std::string> data_source;
  const char* named_statements;  // those of the run's session while its statement runs
};

void PrintTo(const PrepareCase& c, std::ostream* os) { *os << c.name; }

class NamedStatementsTest : public ::testing::TestWithParam<PrepareCase> {};

TEST_P(NamedStatementsTest, AreLeftOnTheServerOnlyWhereTheDataSourceAsks) {
  const PrepareCase& c = GetParam();
  ToolTree tree;
  EngineDb db(tree, EngineDb::kPostgres, c.data_source);
  db.WriteStatements("[EXPORT]\nSQL001=SELECT count(*), '$parm01' FROM pg_prepared_statements\n");
  const RunResult r = tree.Run({"EXPORT", "T1", "out.dta", "1"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(ReadFile(tree.work() / "out.dta"), std::string("\"") + c.named_statements +
                                                   "\",\"T1\"\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    PoolerE2e, NamedStatementsTest,
    ::testing::Values(PrepareCase{"ByDefault", {}, "0"},
                      PrepareCase{"WithACursor", {"UseDeclareFetch=1", "Fetch=100"}, "0"},
                      PrepareCase{"WithoutServerSidePrepare", {"UseServerSidePrepare=0"}, "0"},
                      // The driver's own way: the statement is prepared under a name, where
                      // the whole result is read at the execute (a cursor names none).
                      PrepareCase{"WithServerSidePrepare",
                                  {"UseServerSidePrepare=1", "UseDeclareFetch=0"},
                                  "1"}),
    [](const ::testing::TestParamInfo<PrepareCase>& info) { return info.param.name; });

}  // namespace
