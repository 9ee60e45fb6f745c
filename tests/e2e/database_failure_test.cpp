// Database failures end with the code of what they ask for, wherever they strike and
// whatever the driver's fetch settings: 4 where a retry may mend them, 11 where the login or
// the data source is wrong, 8 where the statement was refused. Standard output keeps its
// block; standard error gets one reason line with the SQLSTATE and native code that decided
// and the outcome in words; the download file is untouched where the run ended early.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"

namespace {

const std::string kRetry = "; ein neuer Lauf kann gelingen\n";
const std::string kLogin = "; Anmeldung oder Datenquelle berichtigen; ein neuer Lauf hilft nicht\n";
const std::string kStatement = "; Anweisung berichtigen\n";
const std::string kOld = "\"alt\"\r\n\"bleibt\"\r\n";

// One run of EXPORT with `flag`, an old out.dta beside it: its code, its block, its reason
// line (from `reason_start` to `reason_end`, one line), and the old file.
void ExpectFailure(ToolTree& tree, int exit_code, const std::string& block,
                   const std::string& reason_start, const std::string& reason_end) {
  for (const char* flag : {"0", "1"}) {
    SCOPED_TRACE(flag);
    WriteFile(tree.work() / "out.dta", kOld);
    const RunResult r = tree.Run({"EXPORT", "T1", "out.dta", flag});
    EXPECT_EQ(r.exit_code, exit_code) << r.out << r.err;
    EXPECT_EQ(MaskDriverText(r.out), block);
    EXPECT_TRUE(r.err.starts_with("QUARNELSTROBEX.EXE: " + reason_start)) << r.err;
    EXPECT_TRUE(r.err.ends_with(reason_end)) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(ReadFile(tree.work() / "out.dta"), kOld);
  }
}

std::string Block(const std::string& operation, const std::string& sql) {
  return "Exception bei Datenbank " + operation + "\n " + sql + " \r\n<Treiber>\n\n";
}

// The open refused, and the find first on the closed query after it.
std::string RefusedBlocks(const std::string& sql) {
  return Block("Open", sql) + "Exception bei Datenbank FindFirst\n " + sql +
         " \r\nQry1: Operation bei geschlossener Datenmenge nicht ausf\xC3\xBChrbar\n\n" +
         "0 Saetze kopiert in Datei out.dta \n";
}

TEST(DatabaseFailureE2e, UnregisteredDriverIsADataSourceToFix) {
  ToolTree tree;
  tree.AddDataSource("DB", {"Driver=NichtDa", "Database=x"});
  tree.WriteLogin("SQLITE", "DB", "leser", "geheim");
  tree.WriteStatements("SQLITE", "[EXPORT]\nSQL001=SELECT 1\n");
  ExpectFailure(tree, 11, Block("Prepare", "SELECT 1"),
                "Datenbank Prepare, Datenquelle DB: SQLSTATE IM002, Code 0: ",
                "; die Datenquelle steht in " + (tree.root() / "odbc" / "odbc.ini").string() +
                    ", ihr Treiber NichtDa ist in " +
                    (tree.root() / "odbc" / "odbcinst.ini").string() + " nicht eingetragen" +
                    kLogin);
}

TEST(DatabaseFailureE2e, UnknownDataSourceSaysWhereItWasLookedFor) {
  ToolTree tree;
  tree.WriteLogin("SQLITE", "FEHLT", "leser", "geheim");
  tree.WriteStatements("SQLITE", "[EXPORT]\nSQL001=SELECT 1\n");
  ExpectFailure(tree, 11, Block("Prepare", "SELECT 1"),
                "Datenbank Prepare, Datenquelle FEHLT: SQLSTATE IM002, Code 0: ",
                "; die Datenquelle steht weder in " +
                    (tree.root() / "odbc" / "user.ini").string() + " noch in " +
                    (tree.root() / "odbc" / "odbc.ini").string() + kLogin);
}

TEST(DatabaseFailureE2e, MariaDbMissingDatabaseIsADataSourceToFix) {
  std::optional<MariaServer> server = FindMariaServer();
  if (!server) GTEST_SKIP() << "the MariaDB server of the test run is not there";
  ToolTree tree;
  MariaServer missing = *server;
  missing.database = "quarnel_fehlt_" + std::to_string(getpid());
  missing.AddDataSource(tree, "DB");
  tree.WriteLogin("MARIA", "DB", server->user, server->password);
  tree.WriteStatements("MARIA", "[EXPORT]\nSQL001=SELECT 1\n");
  ExpectFailure(tree, 11, Block("Prepare", "SELECT 1"),
                "Datenbank Prepare, Datenquelle DB: SQLSTATE 42000, Code 1049: ", kLogin);
}

// The same statement fault gives the same code at the open and after several rowsets, with a
// driver that reads the whole result at the execute and with one that reads it in parts.
struct LaterRowCase {
  const char* name;
  EngineDb::Engine engine;
  std::vector<std::string> dsn_extra;
  const char* setup;
  const char* sql;
  bool at_open;  // the driver reads the whole result when it executes
  const char* reason;  // after "Datenbank <operation>, Datenquelle DB: "
};

void PrintTo(const LaterRowCase& c, std::ostream* os) { *os << c.name; }

class LaterRowFaultTest : public ::testing::TestWithParam<LaterRowCase> {};

TEST_P(LaterRowFaultTest, EndsWithEightWhateverTheFetchSettings) {
  const LaterRowCase& c = GetParam();
  ToolTree tree;
  std::optional<EngineDb> db;
  if (c.engine == EngineDb::kSqlite) {
    // A data source of its own, whose StepAPI is the case's alone.
    const fs::path file = tree.root() / "db.sqlite";
    ASSERT_EQ(Shell("sqlite3 -bail '" + file.string() + "'", c.setup), 0);
    std::vector<std::string> lines{"Driver=SQLite3", "Database=" + file.string()};
    lines.insert(lines.end(), c.dsn_extra.begin(), c.dsn_extra.end());
    tree.AddDataSource("DB", lines);
    tree.WriteLogin("SQLITE", "DB", "leser", "geheim");
    tree.WriteStatements("SQLITE", std::string("[EXPORT]\nSQL001=") + c.sql + "\n");
  } else {
    db.emplace(tree, c.engine, c.dsn_extra);
    db->WriteStatements(std::string("[EXPORT]\nSQL001=") + c.sql + "\n");
  }
  if (c.at_open) {
    // Refused at the open: the run goes on, writes no row of it and prints its count.
    ExpectFailure(tree, 8, RefusedBlocks(c.sql), std::string("Datenbank Open, Datenquelle DB: ") +
                                                     c.reason, kStatement);
  } else {
    ExpectFailure(tree, 8, Block("FindNext", c.sql),
                  std::string("Datenbank FindNext, Datenquelle DB: ") + c.reason, kStatement);
  }
}

const char* const kPgDivision = "SELECT g, 10 / (g - 5000) FROM generate_series(1, 20000) g";
const char* const kSqliteTable =
    "CREATE TABLE t(a INTEGER);"
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 500)"
    " INSERT INTO t SELECT x FROM c;";
const char* const kSqliteOverflow =
    "SELECT a, CASE WHEN a = 400 THEN abs(-9223372036854775807 - 1) END FROM t";

INSTANTIATE_TEST_SUITE_P(
    DatabaseFailureE2e, LaterRowFaultTest,
    ::testing::Values(
        LaterRowCase{"PostgresDivisionWholeResult", EngineDb::kPostgres, {"UseDeclareFetch=0"}, "",
                     kPgDivision, true, "SQLSTATE 22012, Code 1: "},
        LaterRowCase{"PostgresDivisionCursor", EngineDb::kPostgres,
                     {"UseDeclareFetch=1", "Fetch=100"}, "", kPgDivision, false,
                     "SQLSTATE 22012, Code 1: "},
        LaterRowCase{"SqliteOverflowWholeResult", EngineDb::kSqlite, {"StepAPI=0"}, kSqliteTable,
                     kSqliteOverflow, true, "SQLSTATE HY000, Code 1: "},
        LaterRowCase{"SqliteOverflowStepping", EngineDb::kSqlite, {"StepAPI=1"}, kSqliteTable,
                     kSqliteOverflow, false, "SQLSTATE HY000, Code 1: "}),
    [](const ::testing::TestParamInfo<LaterRowCase>& info) { return info.param.name; });

// A limit of the statement (temp_file_limit) is the statement's, though its class 53 is that
// of a server short of resources.
TEST(DatabaseFailureE2e, TempFileLimitIsTheStatements) {
  std::optional<PgServer> server = FindPgServer();
  ASSERT_TRUE(server);
  ToolTree tree;
  const std::string role = "q_tfl_" + std::to_string(getpid());
  ASSERT_EQ(server->Exec("CREATE ROLE " + role + " LOGIN PASSWORD 'kurz';" + "ALTER ROLE " + role +
                             " SET temp_file_limit = '64kB'; ALTER ROLE " + role +
                             " SET work_mem = '64kB';",
                         true),
            0);
  server->AddDataSource(tree, "DB");
  tree.WriteLogin("PGSQL", "DB", role, "kurz");
  const std::string sql = "SELECT g FROM generate_series(1, 200000) g ORDER BY g DESC";
  tree.WriteStatements("PGSQL", "[EXPORT]\nSQL001=" + sql + "\n");
  ExpectFailure(tree, 8, RefusedBlocks(sql),
                "Datenbank Open, Datenquelle DB: SQLSTATE 53400, Code 1: ", kStatement);
  server->Exec("DROP ROLE " + role + ";", true);
}

// A wait that runs out on the server is worth a retry: a lock wait (lock_timeout) and a
// statement timeout.
struct ServerWaitCase {
  const char* name;
  const char* options;  // libpq's options of the data source
  const char* sql;
  const char* state;
};

void PrintTo(const ServerWaitCase& c, std::ostream* os) { *os << c.name; }

class ServerWaitTest : public ::testing::TestWithParam<ServerWaitCase> {};

TEST_P(ServerWaitTest, EndsWithFour) {
  const ServerWaitCase& c = GetParam();
  ToolTree tree;
  EngineDb db(tree, EngineDb::kPostgres, {std::string("pqopt=options='") + c.options + "'"});
  db.Exec("CREATE TABLE gesperrt (a int); INSERT INTO gesperrt VALUES (1);");
  const std::string schema = db.Query("SELECT current_schema();");
  std::optional<PgServer> server = FindPgServer();
  ASSERT_TRUE(server);
  // Another session holds the table for the length of the test; it is named, so that the
  // end of this test cancels it alone, not the runs of tests beside it on the same server.
  const std::string holder_name =
      "quarnel-holder-" + std::to_string(getpid()) + "-" + std::string(c.name);
  const std::string holder = "PGAPPNAME='" + holder_name + "' PGPASSWORD='" + server->password +
                             "' psql -q -h '" + server->host +
                             "' -p " + server->port + " -U " + server->user + " -d " +
                             server->database + " -c 'BEGIN; LOCK TABLE " +
                             schema.substr(0, schema.size() - 1) +
                             ".gesperrt; SELECT pg_sleep(20); COMMIT;' >/dev/null 2>&1 &";
  ASSERT_EQ(Shell(holder), 0);
  using namespace std::chrono_literals;
  for (const auto give_up = std::chrono::steady_clock::now() + 20s;
       db.Query("SELECT count(*) FROM pg_locks l JOIN pg_class c ON c.oid = l.relation"
                " WHERE c.relname = 'gesperrt' AND l.granted;") == "0\n";
       std::this_thread::sleep_for(20ms)) {
    ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the lock was not taken";
  }
  db.WriteStatements(std::string("[EXPORT]\nSQL001=") + c.sql + "\n");
  ExpectFailure(tree, 4, Block("Open", c.sql),
                std::string("Datenbank Open, Datenquelle DB: SQLSTATE ") + c.state + ", Code 1: ",
                kRetry);
  db.Exec("SELECT pg_cancel_backend(pid) FROM pg_stat_activity WHERE application_name = '" +
          holder_name + "';");
}

INSTANTIATE_TEST_SUITE_P(
    DatabaseFailureE2e, ServerWaitTest,
    ::testing::Values(ServerWaitCase{"LockTimeout", "-c lock_timeout=300",
                                     "SELECT a FROM gesperrt", "55P03"},
                      ServerWaitCase{"StatementTimeout", "-c statement_timeout=300",
                                     "SELECT pg_sleep(5)", "57014"}),
    [](const ::testing::TestParamInfo<ServerWaitCase>& info) { return info.param.name; });

// PgBouncer in statement mode refuses the transaction of a cursor and ends the connection;
// its code (08P01) is the one of all its own errors, such as a queue's wait that ran out, so
// the run ends as worth a retry (4), and the reason line carries the pooler's words, which
// the tool's question after connecting no longer drops.
TEST(DatabaseFailureE2e, PoolerInStatementModeTellsItsOwnReason) {
  std::optional<PgServer> server = FindPgServer();
  ASSERT_TRUE(server);
  PrivatePgBouncer pooler("statement");
  ToolTree tree;
  pooler.facts().AddDataSource(tree, "DB", {"UseDeclareFetch=1", "Fetch=100"});
  tree.WriteLogin("PGSQL", "DB", server->user, server->password);
  tree.WriteStatements("PGSQL", "[EXPORT]\nSQL001=SELECT 1\n");
  WriteFile(tree.work() / "out.dta", kOld);
  const RunResult r = tree.Run({"EXPORT", "T1", "out.dta", "1"});
  EXPECT_EQ(r.exit_code, 4) << r.out << r.err;
  EXPECT_EQ(MaskDriverText(r.out), Block("Prepare", "SELECT 1"));
  EXPECT_TRUE(r.err.starts_with("QUARNELSTROBEX.EXE: Datenbank Prepare, Datenquelle DB: SQLSTATE 08"))
      << r.err;
  EXPECT_NE(r.err.find("statement pooling mode"), std::string::npos) << r.err;
  EXPECT_TRUE(r.err.ends_with(kRetry)) << r.err;
  EXPECT_EQ(ReadFile(tree.work() / "out.dta"), kOld);
}

}  // namespace
