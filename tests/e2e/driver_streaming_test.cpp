// Every driver reads a result row by row unless the data source says otherwise: a data source
// of the SQLite driver without "StepAPI" and one of psqlODBC with the driver's defaults keep
// a million rows within the sort's bound, and write the same bytes as a data source that sets
// the driver's streaming itself; a data source that turns it off keeps the driver's way.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "harness.h"

namespace {

constexpr int kRows = 1000000;
constexpr long kBudgetKib = 16 * 1024;

struct StreamingCase {
  const char* name;
  EngineDb::Engine engine;
  // What the data source that streams by its own setting adds to the driver's defaults.
  std::vector<std::string> streaming;
};

void PrintTo(const StreamingCase& c, std::ostream* os) { *os << c.name; }

// A million rows of four columns, about 45 bytes a line, made by the statement itself.
const char* const kStatements[] = {
    "[ZEILEN]\nSQL001=WITH RECURSIVE g(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM g WHERE"
    " i < $parm01) SELECT i, 'Artikel ' || i, i * 1.5, printf('%08X', i * 2654435761 %"
    " 4294967296) FROM g\n",
    "[ZEILEN]\nSQL001=SELECT g, 'Artikel ' || g, g * 1.5, to_hex(g * 2654435761 % 4294967296)"
    " FROM generate_series(1, $parm01) g\n",
};

bool SameFiles(const fs::path& a, const fs::path& b) {
  std::ifstream in_a(a, std::ios::binary), in_b(b, std::ios::binary);
  std::vector<char> block_a(1 << 16), block_b(1 << 16);
  while (in_a && in_b) {
    in_a.read(block_a.data(), static_cast<std::streamsize>(block_a.size()));
    in_b.read(block_b.data(), static_cast<std::streamsize>(block_b.size()));
    if (in_a.gcount() != in_b.gcount() ||
        !std::equal(block_a.begin(), block_a.begin() + in_a.gcount(), block_b.begin())) {
      return false;
    }
  }
  return !in_a && !in_b;
}

class StreamingTest : public ::testing::TestWithParam<StreamingCase> {};

TEST_P(StreamingTest, AMillionRowsStayInTheBoundWithTheStreamingDataSourcesBytes) {
  const StreamingCase& c = GetParam();
  ToolTree tree;
  if (ReadFile(tree.bin() / "QUARNELSTROBEX.EXE").find("__asan_init") != std::string::npos) {
    GTEST_SKIP() << "memory bound not checked: the tool is built with AddressSanitizer, whose "
                    "shadow memory grows with the rows";
  }
  const bool sqlite = c.engine == EngineDb::kSqlite;
  const std::string db_system = sqlite ? "SQLITE" : "PGSQL";
  std::optional<PgServer> pg;
  std::vector<std::string> plain;
  if (sqlite) {
    plain = {"Driver=SQLite3", "Database=" + (tree.root() / "leer.sqlite").string()};
  } else {
    pg = FindPgServer();
    ASSERT_TRUE(pg) << "the PostgreSQL server of the test run is not there";
    plain = {"Driver=PostgreSQL ANSI", "Servername=" + pg->host, "Port=" + pg->port,
                "Database=" + pg->database};
  }
  std::vector<std::string> own_streaming = plain;
  own_streaming.insert(own_streaming.end(), c.streaming.begin(), c.streaming.end());
  tree.AddDataSource("STANDARD", plain);
  tree.AddDataSource("STROM", own_streaming);
  tree.WriteStatements(db_system, kStatements[sqlite ? 0 : 1]);
  auto run = [&](const std::string& dsn, const std::string& rows, const std::string& target) {
    tree.WriteLogin(db_system, dsn, pg ? pg->user : "leser", pg ? pg->password : "geheim");
    RunOptions options;
    options.env["QUARNELSTROBEX_SORT_MEMORY"] = "16M";
    return tree.Run({"ZEILEN", rows, target, "1"}, options);
  };
  // The peak of a child counts what the test process held when it forked, so every run
  // starts while this process is small, and the files are compared after the last.
  const RunResult small = run("STANDARD", "10", "klein.dta");
  const RunResult defaults = run("STANDARD", std::to_string(kRows), "standard.dta");
  const RunResult streaming = run("STROM", std::to_string(kRows), "strom.dta");
  for (const RunResult* r : {&small, &defaults, &streaming}) {
    EXPECT_EQ(r->exit_code, 0) << r->out;
    EXPECT_EQ(r->err, "");
  }
  EXPECT_EQ(defaults.out, std::to_string(kRows) + " Saetze kopiert in Datei standard.dta \n");
  EXPECT_GT(fs::file_size(tree.work() / "standard.dta"), 40u * kRows);
  EXPECT_TRUE(SameFiles(tree.work() / "standard.dta", tree.work() / "strom.dta"))
      << "the data source of the driver's defaults wrote other bytes";
  // Beyond the small run's peak: the sort's budget, and as much again for the batches of rows,
  // the driver's rows of one fetch and the threads. A driver that holds the result passes
  // ten times the budget here.
  for (const RunResult* r : {&defaults, &streaming}) {
    EXPECT_LE(r->max_rss_kib - small.max_rss_kib, 2 * kBudgetKib)
        << "peak " << r->max_rss_kib << " KiB, 10 rows " << small.max_rss_kib << " KiB";
  }
}

INSTANTIATE_TEST_SUITE_P(DriverStreamingE2e, StreamingTest,
                         ::testing::Values(StreamingCase{"SqliteWithoutStepApi", EngineDb::kSqlite,
                                                         {"StepAPI=1"}},
                                           StreamingCase{"PsqlOdbcDefaults", EngineDb::kPostgres,
                                                         {"UseDeclareFetch=1", "Fetch=10000"}}),
                         [](const ::testing::TestParamInfo<StreamingCase>& info) {
                           return info.param.name;
                         });

// Where the rows are read shows where an error of a later row arrives: at a fetch when the
// driver streams, at the execute when it read the whole result there; the statement was
// refused either way (8). So a data source's own setting is kept, whichever way it says.
struct SettingCase {
  const char* name;
  EngineDb::Engine engine;
  std::vector<std::string> dsn_extra;
  const char* operation;
  int exit_code;
};

void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.name; }

class DataSourceSettingTest : public ::testing::TestWithParam<SettingCase> {};

TEST_P(DataSourceSettingTest, AnErrorOfALaterRowArrivesWhereTheDriverReadsTheRows) {
  const SettingCase& c = GetParam();
  ToolTree tree;
  EngineDb db(tree, c.engine, c.dsn_extra);
  const std::string statement =
      c.engine == EngineDb::kSqlite
          ? "WITH RECURSIVE g(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM g WHERE i < 200000)"
            " SELECT i, CASE WHEN i = 5000 THEN abs(-9223372036854775807 - 1) END FROM g"
          : "SELECT g, 10 / (g - 5000) FROM generate_series(1, 200000) g";
  db.WriteStatements("[EXPORT]\nSQL001=" + statement + "\n");
  WriteFile(tree.work() / "out.dta", "\"alt\"\r\n");
  RunResult r = tree.Run({"EXPORT", "T1", "out.dta", "1"});
  EXPECT_EQ(r.exit_code, c.exit_code) << r.out;
  EXPECT_EQ(r.out.rfind(std::string("Exception bei Datenbank ") + c.operation + "\n", 0), 0u)
      << r.out;
  EXPECT_EQ(ReadFile(tree.work() / "out.dta"), "\"alt\"\r\n");
}

// EngineDb's SQLite data source sets StepAPI=1; a later entry of the same name is not read,
// so the SQLite cases name their own data source.
INSTANTIATE_TEST_SUITE_P(
    DriverStreamingE2e, DataSourceSettingTest,
    ::testing::Values(
        SettingCase{"PsqlOdbcDefaults", EngineDb::kPostgres, {}, "FindNext", 8},
        SettingCase{"PsqlOdbcWithoutDeclareFetch", EngineDb::kPostgres, {"UseDeclareFetch=0"},
                    "Open", 8},
        SettingCase{"PsqlOdbcFetchSizeAlone", EngineDb::kPostgres, {"Fetch=10"}, "FindNext", 8}),
    [](const ::testing::TestParamInfo<SettingCase>& info) { return info.param.name; });

TEST(DriverStreamingE2eTest, SqliteStepModeUnlessTheDataSourceTurnsItOff) {
  const std::string statement =
      "WITH RECURSIVE g(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM g WHERE i < 200000)"
      " SELECT i, CASE WHEN i = 5000 THEN abs(-9223372036854775807 - 1) END FROM g";
  const struct {
    const char* step_api;  // the data source's entry; empty: none
    const char* operation;
    int exit_code;
  } cases[] = {{"", "FindNext", 8}, {"StepAPI=0", "Open", 8}, {"StepAPI=1", "FindNext", 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step_api);
    ToolTree tree;
    std::vector<std::string> lines{"Driver=SQLite3",
                                   "Database=" + (tree.root() / "leer.sqlite").string()};
    if (*c.step_api != '\0') lines.push_back(c.step_api);
    tree.AddDataSource("LITE", lines);
    tree.WriteLogin("SQLITE", "LITE", "leser", "geheim");
    tree.WriteStatements("SQLITE", "[EXPORT]\nSQL001=" + statement + "\n");
    WriteFile(tree.work() / "out.dta", "\"alt\"\r\n");
    RunResult r = tree.Run({"EXPORT", "T1", "out.dta", "1"});
    EXPECT_EQ(r.exit_code, c.exit_code) << r.out;
    EXPECT_EQ(r.out.rfind(std::string("Exception bei Datenbank ") + c.operation + "\n", 0), 0u)
        << r.out;
    EXPECT_EQ(ReadFile(tree.work() / "out.dta"), "\"alt\"\r\n");
  }
}

// A data source whose name a connection string would read otherwise is connected as it
// stands, without the step mode, rather than as another database.
TEST(DriverStreamingE2eTest, SqliteDataSourceWithBracesInItsNameReadsItsOwnDatabase) {
  ToolTree tree;
  const fs::path db = tree.root() / "lager.sqlite";
  ASSERT_EQ(Shell("sqlite3 -bail '" + db.string() + "'",
                  "CREATE TABLE t (x TEXT); INSERT INTO t VALUES ('b'), ('A');"),
            0);
  tree.AddDataSource("{LAGER}", {"Driver=SQLite3", "Database=" + db.string()});
  tree.WriteLogin("SQLITE", "{LAGER}", "leser", "geheim");
  tree.WriteStatements("SQLITE", "[EXPORT]\nSQL001=SELECT x FROM t\n");
  RunResult r = tree.Run({"EXPORT", "T1", "out.dta", "1"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(ReadFile(tree.work() / "out.dta"), "\"A\"\r\n\"b\"\r\n");
}

// The cursor goes with the last row, not at the end of the run: while the run waits to write
// its download file (a FIFO without a reader), psqlODBC's transaction is committed and
// SQLite's read lock is gone, so that a writer of the same file gets on at once.
// Whether the run's main thread waits in the open of the FIFO for a reader; waits for that.
bool WaitsForReader(const RunningTool& tool) {
  const fs::path wchan =
      "/proc/" + std::to_string(tool.pid()) + "/task/" + std::to_string(tool.pid()) + "/wchan";
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < give_up && !tool.Ended()) {
    if (ReadFile(wchan) == "wait_for_partner") return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Reads the FIFO until the run closes it and waits for the run.
RunResult Drain(const fs::path& fifo, RunningTool& tool) {
  const int reader = open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
  char bytes[65536];
  if (reader >= 0) {
    while (read(reader, bytes, sizeof bytes) > 0) {
    }
    close(reader);
  }
  return tool.Wait();
}

TEST(DriverStreamingE2eTest, PsqlOdbcCommitsTheCursorWithTheLastRow) {
  ToolTree tree;
  const std::string marker = "strom_" + std::to_string(getpid());
  EngineDb db(tree, EngineDb::kPostgres, {"pqopt=application_name=" + marker});
  db.WriteStatements("[EXPORT]\nSQL001=SELECT g FROM generate_series(1, 20000) g\n");
  const fs::path fifo = tree.work() / "out.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  RunningTool tool = StartTool(tree, {"EXPORT", "T1", "out.fifo", "1"});
  const std::string session =
      "SELECT state || ' ' || query FROM pg_stat_activity WHERE application_name = '" + marker +
      "';";
  const bool waits = WaitsForReader(tool);
  const std::string seen = db.Query(session);
  const RunResult r = Drain(fifo, tool);
  ASSERT_TRUE(waits) << r.out;
  EXPECT_TRUE(seen.starts_with("idle close ") && seen.find(";commit") != std::string::npos)
      << "the run's session: " << seen;
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.out, "20000 Saetze kopiert in Datei out.fifo \n");
}

TEST(DriverStreamingE2eTest, SqliteReleasesItsReadLockWithTheLastRow) {
  ToolTree tree;
  const fs::path db = tree.root() / "lager.sqlite";
  ASSERT_EQ(Shell("sqlite3 -bail '" + db.string() + "'",
                  "PRAGMA journal_mode=DELETE; CREATE TABLE t (x INTEGER); INSERT INTO t"
                  " WITH RECURSIVE g(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM g WHERE"
                  " i < 20000) SELECT i FROM g;"),
            0);
  tree.AddDataSource("LITE", {"Driver=SQLite3", "Database=" + db.string()});
  tree.WriteLogin("SQLITE", "LITE", "leser", "geheim");
  tree.WriteStatements("SQLITE", "[EXPORT]\nSQL001=SELECT x FROM t\n");
  const fs::path fifo = tree.work() / "out.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  RunningTool tool = StartTool(tree, {"EXPORT", "T1", "out.fifo", "1"});
  const bool waits = WaitsForReader(tool);
  // A writer that does not wait for a lock.
  const int written = Shell("sqlite3 '" + db.string() + "' 'INSERT INTO t VALUES (0);'");
  const RunResult r = Drain(fifo, tool);
  ASSERT_TRUE(waits) << r.out;
  EXPECT_EQ(written, 0) << "the run held the database's lock while it waited to write";
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.out, "20000 Saetze kopiert in Datei out.fifo \n");
}

}  // namespace
