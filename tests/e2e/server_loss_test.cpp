// The database server goes away while eight runs fetch at once: a fast shutdown (SIGINT to
// the postmaster, as `pg_ctl stop -m fast` and every failover do) ends their sessions in the
// middle of a result. Every run then ends as a database error, also when the driver itself
// crashes, and none writes or changes a download file or leaves a temporary file.
// The test has a server of its own: the shared one of the other tests keeps running.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>
#include <thread>

#include "harness.h"

namespace {

using namespace std::chrono_literals;

constexpr int kRounds = 5;
constexpr int kRuns = 8;
constexpr auto kStartGap = 80ms;
// Every run is past its first 20,000 rows when the server goes away, unless it takes
// longer than this to get there.
constexpr int kRowsFetchedPauses = 4;
constexpr auto kLongestWaitForRows = 30s;

// 250,000 rows; every 5000th pauses the server for 20 ms and counts in the run's own
// sequence, so that a run needs a second at least however fast the machine and shows how
// far it got. The last row never comes: no run can finish before the server goes away.
const std::string kSql001 =
    "SELECT nr, bezeichnung, preis, datum, code, CASE WHEN nr % 5000 = 0 THEN"
    " pg_sleep(0.02)::text || nextval('fortschritt_$parm01') END AS fortschritt FROM artikel";
const std::string kSql002 = "UNION ALL SELECT 0, '', 0, NULL, '', pg_sleep(600)::text";

std::string Terminal(int run) { return std::string(1, 'T').append(std::to_string(run)); }
// The statement text of a run as the messages show it: the values joined, each after a
// blank, with the terminal's name in place of $parm01.
std::string Statement(int run) {
  std::string sql001 = kSql001;
  sql001.replace(sql001.find("$parm01"), 7, Terminal(run));
  return " " + sql001 + " " + kSql002 + " \r\n";
}
const std::string kOld = "\"alt\"\r\n\"bleibt\"\r\n";
const std::string kFaultLinePrefix = "Der ODBC-Treiber ist mit Signal ";

std::string Target(int run) { return "out" + std::to_string(run) + ".dta"; }
// Runs 2, 3, 6 and 7 find an old download file; even runs replace, odd runs append.
bool HasOldFile(int run) { return run % 4 >= 2; }
const char* Flag(int run) { return run % 2 == 0 ? "1" : "0"; }

// How one run ended, for the tally of the round; a failed expectation names the run and
// shows what it printed.
std::string CheckEnding(int run, const RunResult& r) {
  const std::string where = "run " + std::to_string(run) + ", exit " + std::to_string(r.exit_code) +
                            ", output:\n" + r.out;
  // The driver's client library prints the server's farewell to a session that was still
  // logging in; no text of the tool goes there.
  std::string err = r.err;
  for (size_t at; (at = err.find("FATAL:  ")) == 0;) {
    size_t end = err.find('\n', at);
    err.erase(0, end == std::string::npos ? err.size() : end + 1);
  }
  // A crashed driver ends the process without a reason line; every other loss has one that
  // says a retry may mend it.
  if (r.out.find(kFaultLinePrefix) != std::string::npos) {
    EXPECT_EQ(err, "") << where;
  } else {
    EXPECT_TRUE(err.starts_with("QUARNELSTROBEX.EXE: Datenbank ")) << where << err;
    EXPECT_TRUE(err.ends_with("; ein neuer Lauf kann gelingen\n")) << where << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << where << err;
  }
  if (r.exit_code != 4) {
    ADD_FAILURE() << where;
    return "unexpected";
  }
  const std::string head = "Exception bei Datenbank ";
  const size_t line_end = r.out.find('\n');
  const std::string operation =
      line_end == std::string::npos ? "" : r.out.substr(head.size(), line_end - head.size());
  EXPECT_TRUE(operation == "Prepare" || operation == "Open" || operation == "FindNext" ||
              operation == "Field")
      << where;
  EXPECT_EQ(MaskDriverText(r.out), head + operation + "\n" + Statement(run) + "<Treiber>\n\n")
      << where;
  const size_t fault = r.out.find("\r\n" + kFaultLinePrefix);
  if (fault == std::string::npos) return "database error at " + operation;
  EXPECT_EQ(r.out.substr(fault + 2), kFaultLinePrefix + "SIGSEGV abgebrochen\n\n") << where;
  return "driver fault at " + operation;
}

// Waits until every run has fetched its first rows, or for the longest wait.
void WaitForRows(const PgServer& pg) {
  const std::string count =
      "SELECT count(*) FROM pg_sequences WHERE sequencename LIKE 'fortschritt%' AND "
      "last_value >= " +
      std::to_string(kRowsFetchedPauses) + ";";
  const auto give_up = std::chrono::steady_clock::now() + kLongestWaitForRows;
  while (pg.Query(count) != std::to_string(kRuns) + "\n") {
    if (std::chrono::steady_clock::now() > give_up) {
      std::cout << "not every run had its first rows\n";
      return;
    }
    std::this_thread::sleep_for(20ms);
  }
}

struct LossCase {
  const char* name;
  std::vector<std::string> data_source;
};

class ServerLossTest : public ::testing::TestWithParam<LossCase> {};

TEST_P(ServerLossTest, EveryRunEndsAsADatabaseErrorAndLeavesEveryFileAsItWas) {
  PrivatePgServer server;
  const PgServer& pg = server.facts();
  ASSERT_EQ(pg.Exec("CREATE TABLE artikel AS SELECT g AS nr, 'Artikel ' || g AS bezeichnung,"
                    " g * 1.5 AS preis, DATE '2004-08-23' + g % 1000 AS datum,"
                    " md5(g::text) AS code FROM generate_series(1, 250000) g;"),
            0);
  ToolTree tree;
  pg.AddDataSource(tree, "DB", GetParam().data_source);
  tree.WriteLogin("PGSQL", "DB", pg.user, pg.password);
  tree.WriteStatements("PGSQL", "[EXPORT]\nSQL001=" + kSql001 + "\nSQL002=" + kSql002 + "\n");
  const fs::path temporary = tree.root() / "tmp";
  fs::create_directories(temporary);
  RunOptions options;
  options.env["TMPDIR"] = temporary.string();

  for (int round = 1; round <= kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::string> names;
    for (int run = 0; run < kRuns; ++run) {
      fs::remove(tree.work() / Target(run));
      if (HasOldFile(run)) {
        WriteFile(tree.work() / Target(run), kOld);
        names.push_back(Target(run));
      }
    }
    std::string sequences;
    for (int run = 0; run < kRuns; ++run) {
      sequences += "CREATE SEQUENCE fortschritt_" + Terminal(run) + ";";
    }
    ASSERT_EQ(pg.Exec(sequences), 0);
    std::vector<RunningTool> runs;
    for (int run = 0; run < kRuns; ++run) {
      if (run > 0) std::this_thread::sleep_for(kStartGap);
      runs.push_back(StartTool(tree, {"EXPORT", Terminal(run), Target(run), Flag(run)}, options));
    }
    WaitForRows(pg);
    server.FastShutdown();
    std::map<std::string, int> endings;
    for (int run = 0; run < kRuns; ++run) ++endings[CheckEnding(run, runs[run].Wait())];
    std::cout << GetParam().name << " round " << round << ":";
    for (const auto& [ending, count] : endings) std::cout << " " << count << " " << ending << ";";
    std::cout << "\n";
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(tree.work())) {
      left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, names);
    for (const std::string& name : names) EXPECT_EQ(ReadFile(tree.work() / name), kOld) << name;
    EXPECT_TRUE(fs::is_empty(temporary));
    server.StartAgain();
    if (HasFatalFailure()) return;
    std::string drop;
    for (int run = 0; run < kRuns; ++run)
      drop += "DROP SEQUENCE fortschritt_" + Terminal(run) + ";";
    ASSERT_EQ(pg.Exec(drop), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    ServerLossE2e, ServerLossTest,
    ::testing::Values(LossCase{"DeclareFetch", {"UseDeclareFetch=1", "Fetch=10000"}},
                      LossCase{"ToolsOwnCursor", {}},
                      LossCase{"WholeResult", {"UseDeclareFetch=0"}}),
    [](const ::testing::TestParamInfo<LossCase>& info) { return info.param.name; });

}  // namespace
