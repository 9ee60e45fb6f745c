// The database password lives in the tool no longer than its login: while a long statement
// runs, no readable page of the process holds it, neither in the converted settings file's
// buffers nor in the login values nor in the connection's parameter list. The SQLite driver
// keeps no copy of its own, so every copy found would be the tool's. The drivers that keep
// copies of their own (PostgreSQL's here) keep them out of reach of core files all the same:
// the process writes none.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "harness.h"

namespace {

using namespace std::chrono_literals;

// A mapping of a process, as /proc/pid/smaps describes it.
struct Mapping {
  off_t start = 0;
  off_t end = 0;
  bool readable = false;
  bool dumped = true;     // not marked "dd": a core dump would hold it
  bool resident = false;  // some of its pages are in memory or in swap
};

std::vector<Mapping> Mappings(pid_t pid) {
  std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
  std::vector<Mapping> mappings;
  std::string line;
  while (std::getline(smaps, line)) {
    std::istringstream fields(line);
    std::string first, second;
    fields >> first >> second;
    const size_t dash = first.find('-');
    if (dash != std::string::npos && first.back() != ':') {
      Mapping& m = mappings.emplace_back();
      m.start = static_cast<off_t>(std::stoull(first.substr(0, dash), nullptr, 16));
      m.end = static_cast<off_t>(std::stoull(first.substr(dash + 1), nullptr, 16));
      m.readable = second[0] == 'r' && line.find("[vvar]") == std::string::npos;
    } else if (!mappings.empty() && (first == "Rss:" || first == "Swap:")) {
      if (second != "0") mappings.back().resident = true;
    } else if (!mappings.empty() && first == "VmFlags:") {
      mappings.back().dumped = (" " + line + " ").find(" dd ") == std::string::npos;
    }
  }
  return mappings;
}

// How often `secret` stands in the memory of process `pid` that a core dump would hold:
// every readable mapping with pages in it, read through /proc/pid/mem piece by piece.
int CountInMemory(pid_t pid, const std::string& secret) {
  const int mem = open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY);
  if (mem < 0) throw std::runtime_error("cannot read the memory of the tool");
  constexpr off_t kPiece = 1 << 20;
  const off_t overlap = static_cast<off_t>(secret.size()) - 1;
  int count = 0;
  std::string block;
  for (const Mapping& m : Mappings(pid)) {
    if (!m.readable || !m.dumped || !m.resident) continue;
    for (off_t at = m.start; at < m.end; at += kPiece) {
      // Each piece reaches into the next, so that no occurrence is cut in two or counted
      // twice.
      const off_t end = std::min(m.end, at + kPiece + overlap);
      block.resize(static_cast<size_t>(end - at));
      const ssize_t got = pread(mem, block.data(), block.size(), at);
      if (got <= 0) continue;
      block.resize(static_cast<size_t>(got));
      for (size_t hit = block.find(secret); hit != std::string::npos;
           hit = block.find(secret, hit + 1)) {
        if (static_cast<off_t>(hit) < kPiece) ++count;
      }
    }
  }
  close(mem);
  return count;
}

// Whether process `pid` has the file `path` open.
bool HasOpen(pid_t pid, const fs::path& path) {
  std::error_code ignored;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ignored)) {
    if (fs::read_symlink(fd.path(), ignored) == path) return true;
  }
  return false;
}

struct PasswordCase {
  const char* name;
  std::string password;
};

void PrintTo(const PasswordCase& c, std::ostream* os) { *os << c.name; }

class PasswordMemoryTest : public ::testing::TestWithParam<PasswordCase> {};

TEST_P(PasswordMemoryTest, NoCopyWhileTheStatementRuns) {
  const std::string& password = GetParam().password;
  ToolTree tree;
  const fs::path database = tree.AddSqlite("DB", "CREATE TABLE t (a);");
  // The password stands in the middle of the file, between other records.
  tree.WriteConverted(
      "K;ALLGEMEIN;1\n10;DB_SYSTEM;SQLITE\nK;ALLGEMEIN;2\n11;DATABASE;DB\n"
      "K;ALLGEMEIN;4\n13;PASS;" +
      password + "\nK;ALLGEMEIN;3\n12;LOGIN;leser\n");
  // Counting to 10^9 keeps the driver busy for far longer than the test looks.
  tree.WriteStatements("SQLITE",
                       "[EXPORT]\nSQL001=WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1"
                       " FROM c WHERE n < 1000000000) SELECT count(*) FROM c\n");
  RunningTool tool = StartTool(tree, {"EXPORT", "T1", "out.dta", "1"});
  const auto give_up = std::chrono::steady_clock::now() + 30s;
  while (!HasOpen(tool.pid(), database)) {
    ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the tool did not connect";
    ASSERT_FALSE(tool.Ended());
    std::this_thread::sleep_for(10ms);
  }
  // The login is over once the statement runs.
  std::this_thread::sleep_for(500ms);
  ASSERT_FALSE(tool.Ended());
  ASSERT_EQ(kill(tool.pid(), SIGSTOP), 0);
  const int copies = CountInMemory(tool.pid(), password);
  kill(tool.pid(), SIGCONT);
  EXPECT_EQ(copies, 0);
  // The search finds what is there: the user's entry in the parameter list, which stays.
  kill(tool.pid(), SIGSTOP);
  EXPECT_GT(CountInMemory(tool.pid(), "USER NAME=leser"), 0);
  kill(tool.pid(), SIGCONT);
}

INSTANTIATE_TEST_SUITE_P(
    PasswordMemoryE2e, PasswordMemoryTest,
    ::testing::Values(
        // Short enough to live inside a string object, longer, and at the field limit.
        PasswordCase{"Short", "Gz7#kq"},
        PasswordCase{"Long", "geheim-Kennwort-4711-nicht-im-Speicher"},
        PasswordCase{"AtTheFieldLimit", std::string(190, 'x') + "-Ende-4711"}),
    [](const ::testing::TestParamInfo<PasswordCase>& info) { return info.param.name; });

// ---- Core dumps -----------------------------------------------------------------------------

// The prefix of the names of the core files that the kernel writes into the working directory
// of a process that dumps; nothing when it writes them elsewhere or hands them to a program.
std::optional<std::string> CoreFilePrefix() {
  std::string pattern = ReadFile("/proc/sys/kernel/core_pattern");
  while (!pattern.empty() && pattern.back() == '\n') pattern.pop_back();
  if (pattern.empty() || pattern[0] == '|' || pattern.find('/') != std::string::npos) {
    return std::nullopt;
  }
  return pattern.substr(0, pattern.find('%'));
}

struct CoreCase {
  const char* name;
  bool dumps_allowed;  // QUARNELSTROBEX_CORE_DUMP=1
};

void PrintTo(const CoreCase& c, std::ostream* os) { *os << c.name; }

class CoreDumpTest : public ::testing::TestWithParam<CoreCase> {};

// The PostgreSQL driver keeps copies of the password that the tool cannot wipe. A run that
// aborts in the middle of its fetch, with core files allowed (ulimit -c unlimited), writes no
// core file; with QUARNELSTROBEX_CORE_DUMP=1, for a person who debugs the driver, it writes
// one, and that holds the password, which shows what the search would find.
TEST_P(CoreDumpTest, AbortInTheMiddleOfTheFetch) {
  const std::optional<std::string> prefix = CoreFilePrefix();
  if (!prefix) GTEST_SKIP() << "core files are not written into the working directory here";
  const std::optional<PgServer> pg = FindPgServer();
  if (!pg) GTEST_SKIP() << "no PostgreSQL server";
  ToolTree tree;
  // One row at a time through a cursor, each taking the server 0.2 s.
  EngineDb db(tree, EngineDb::kPostgres, {"UseDeclareFetch=1", "Fetch=1"});
  db.WriteStatements(
      "[EXPORT]\nSQL001=SELECT g, pg_sleep(0.2)::text AS pause FROM generate_series(1, 600) AS g\n");
  RunOptions options;
  options.core_size_limit = RLIM_INFINITY;
  if (GetParam().dumps_allowed) {
    options.env["QUARNELSTROBEX_CORE_DUMP"] = "1";
    // A build with the address sanitizer writes no core file unless told to.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    options.env["ASAN_OPTIONS"] = std::string(sanitizer ? sanitizer : "") + ":disable_coredump=0";
  }
  RunningTool tool = StartTool(tree, {"EXPORT", "T1", "out.dta", "1"}, options);
  const auto give_up = std::chrono::steady_clock::now() + 30s;
  while (std::stoi(pg->Query("SELECT count(*) FROM pg_stat_activity WHERE pid <> pg_backend_pid()"
                             " AND query ILIKE 'fetch%';")) == 0) {
    ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the fetch did not start";
    ASSERT_FALSE(tool.Ended());
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_EQ(kill(tool.pid(), SIGABRT), 0);
  const RunResult r = tool.Wait();
  EXPECT_EQ(r.term_signal, SIGABRT) << r.out;
  std::vector<fs::path> cores;
  for (const auto& entry : fs::directory_iterator(tree.work())) {
    if (entry.path().filename().string().starts_with(*prefix)) cores.push_back(entry.path());
  }
  if (!GetParam().dumps_allowed) {
    EXPECT_TRUE(cores.empty()) << cores.front();
    return;
  }
  ASSERT_EQ(cores.size(), 1u);
  EXPECT_NE(ReadFile(cores.front()).find(pg->password), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(PasswordMemoryE2e, CoreDumpTest,
                         ::testing::Values(CoreCase{"NoCoreFile", false},
                                           CoreCase{"CoreFileWhenAskedFor", true}),
                         [](const ::testing::TestParamInfo<CoreCase>& info) {
                           return info.param.name;
                         });

}  // namespace
