// A signal that another process sends (kill -SEGV) is no crash of the driver, even while
// the tool is inside a driver call: the tool ends by that signal, as a process without the
// fault handler would, instead of reporting a database error.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "harness.h"

namespace {

using namespace std::chrono_literals;

struct SignalCase {
  const char* name;
  std::vector<std::string> dsn_extra;
  // Counts its progress in the sequence named by the terminal name.
  std::string statement;
  int min_progress;  // the tool is inside the driver call once the count is here
  int signal;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

// Fetching: ten rows a fetch, each row 10 ms on the server, so the tool spends its time
// in the driver's fetch.
const char* const kLongFetch =
    "SELECT g, nextval('\"$parm01\"'), pg_sleep(0.01) FROM generate_series(1, 100000) g";
// Executing: the whole result is read at execute, which the server makes wait.
const char* const kLongExecute = "SELECT nextval('\"$parm01\"'), pg_sleep(60)";
const std::vector<std::string> kDeclareFetch = {"UseDeclareFetch=1", "Fetch=10"};

class OutsideSignalTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(OutsideSignalTest, EndsTheToolByThatSignal) {
  const SignalCase& c = GetParam();
  if (!FindPgServer()) GTEST_SKIP() << "the PostgreSQL server of the test run is not there";
  // The tool dies of the signal: no core file is wanted.
  rlimit core{};
  getrlimit(RLIMIT_CORE, &core);
  core.rlim_cur = 0;
  setrlimit(RLIMIT_CORE, &core);
  ToolTree tree;
  EngineDb db(tree, EngineDb::kPostgres, c.dsn_extra);
  // A sequence of this test's own, whose name also tells its session from the others.
  const std::string sequence = "fortschritt_" + std::to_string(getpid()) + "_" + c.name;
  db.Exec("CREATE SEQUENCE \"" + sequence + "\";");
  db.WriteStatements("[EXPORT]\nSQL001=" + c.statement + "\n");

  RunningTool tool = StartTool(tree, {"EXPORT", sequence, "out.dta", "1"});
  const std::string progress =
      "SELECT coalesce(last_value, 0) >= " + std::to_string(c.min_progress) +
      " FROM pg_sequences WHERE sequencename = '" + sequence + "';";
  const auto give_up = std::chrono::steady_clock::now() + 60s;
  while (db.Query(progress) != "t\n") {
    ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the tool did not get going";
    ASSERT_FALSE(tool.Ended());
    std::this_thread::sleep_for(20ms);
  }
  std::this_thread::sleep_for(100ms);
  ASSERT_EQ(kill(tool.pid(), c.signal), 0);
  RunResult r = tool.Wait();
  // The session's server process would wait for its statement to end.
  db.Exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE query LIKE '%" + sequence +
          "%' AND pid <> pg_backend_pid();");

  EXPECT_EQ(r.term_signal, c.signal) << "exit " << r.exit_code << ", output:\n" << r.out;
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(fs::exists(tree.work() / "out.dta"));
}

INSTANTIATE_TEST_SUITE_P(
    OutsideSignalE2e, OutsideSignalTest,
    ::testing::Values(SignalCase{"SegvDuringFetch", kDeclareFetch, kLongFetch, 30, SIGSEGV},
                      SignalCase{"BusDuringFetch", kDeclareFetch, kLongFetch, 30, SIGBUS},
                      SignalCase{"FpeDuringFetch", kDeclareFetch, kLongFetch, 30, SIGFPE},
                      SignalCase{"IllDuringFetch", kDeclareFetch, kLongFetch, 30, SIGILL},
                      SignalCase{"SegvDuringExecute", {}, kLongExecute, 1, SIGSEGV}),
    [](const ::testing::TestParamInfo<SignalCase>& info) { return info.param.name; });

}  // namespace
