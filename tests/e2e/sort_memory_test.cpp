// The sort in bounded memory: with a small QUARNELSTROBEX_SORT_MEMORY the sorted runs go to
// run files in TMPDIR and are merged into the download file, which must come out byte for
// byte as from a run that holds every line in memory. Run files never outlive the run, and
// a spill directory that cannot take them ends the run with exit code 9.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "harness.h"

namespace {

constexpr int kRows = 200000;
const std::string kOld = "\"alt\"\r\n";

// 200,000 rows of about 60 bytes, far more than a budget of 1 MiB. Every id comes four
// times with names that differ only in letter case, so lines that compare equal but differ
// in their bytes are many: their order must not depend on where the runs were cut.
std::string Section(const std::string& name, const std::string& upper_umlaut,
                    const std::string& lower_umlaut) {
  return "[" + name +
         "]\n"
         "SQL001=WITH RECURSIVE g(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM g WHERE i < " +
         std::to_string(kRows - 1) +
         ")\n"
         "SQL002=SELECT printf('ID%06d', (i * 7919) % 50000),\n"
         "SQL003=CASE i % 4 WHEN 0 THEN 'apfel' WHEN 1 THEN 'APFEL' WHEN 2 THEN CAST(X'" +
         upper_umlaut + "' AS TEXT) || 'pfel' ELSE CAST(X'" + lower_umlaut +
         "' AS TEXT) || 'PFEL' END,\n"
         "SQL004=(i * 7919) % 50000 % 97, 'Notiz ' || ((i * 7919) % 50000 % 13) FROM g\n";
}

class SortMemoryTree {
 public:
  SortMemoryTree() {
    tree.WriteLogin("SQLITE", "DB", "leser", "geheim");
    tree.AddSqlite("DB", "CREATE TABLE leer (x INTEGER);");
    tree.WriteStatements("SQLITE", Section("UTF8", "C384", "C3A4") + Section("LATIN1", "C4", "E4"));
    fs::create_directories(spill);
  }

  // A run with the spill directory as TMPDIR; `memory` empty: the variable is not set.
  RunResult Run(const std::string& section, const std::string& flag, const std::string& memory,
                const std::string& locale, RunOptions options = {}) const {
    options.env["LC_ALL"] = locale;
    options.env["TMPDIR"] = spill.string();
    if (!memory.empty()) options.env["QUARNELSTROBEX_SORT_MEMORY"] = memory;
    return tree.Run({section, "T1", "out.dta", flag}, options);
  }

  bool SpillEmpty() const { return fs::is_empty(spill); }

  ToolTree tree;
  fs::path spill = tree.root() / "spill";
  fs::path target = tree.work() / "out.dta";
};

const std::string kCount = std::to_string(kRows) + " Saetze kopiert in Datei out.dta \n";

struct SpillCase {
  const char* name;
  const char* section;
  const char* locale;
};

void PrintTo(const SpillCase& c, std::ostream* os) { *os << c.name; }

class SpilledRunTest : public ::testing::TestWithParam<SpillCase> {};

TEST_P(SpilledRunTest, WritesTheSameBytesAsTheRunInMemory) {
  const SpillCase& c = GetParam();
  SortMemoryTree t;
  for (const char* flag : {"1", "0"}) {
    SCOPED_TRACE(flag);
    std::string files[2];
    const char* budgets[2] = {"", "1M"};
    for (int i = 0; i < 2; ++i) {
      WriteFile(t.target, kOld);
      RunResult r = t.Run(c.section, flag, budgets[i], c.locale);
      EXPECT_EQ(r.exit_code, 0) << r.out;
      EXPECT_EQ(r.out, kCount);
      EXPECT_EQ(r.err, "");
      EXPECT_TRUE(t.SpillEmpty());
      files[i] = ReadFile(t.target);
    }
    const std::string& unbounded = files[0];
    const std::string& spilled = files[1];
    ASSERT_EQ(unbounded.size(), spilled.size());
    EXPECT_TRUE(unbounded == spilled) << "the spilled run wrote other bytes";
    const std::string kept = std::string(flag) == "0" ? kOld : "";
    EXPECT_EQ(unbounded.compare(0, kept.size(), kept), 0);
    EXPECT_EQ(static_cast<size_t>(std::count(unbounded.begin(), unbounded.end(), '\n')),
              kRows + (kept.empty() ? 0 : 1));
  }
}

INSTANTIATE_TEST_SUITE_P(SortMemoryE2e, SpilledRunTest,
                         ::testing::Values(SpillCase{"Utf8", "UTF8", "de_DE.UTF-8"},
                                           SpillCase{"Latin1", "LATIN1", "de_DE"}),
                         [](const ::testing::TestParamInfo<SpillCase>& info) {
                           return info.param.name;
                         });

// ---- Spill failures -------------------------------------------------------------------------

std::string SpillMessage(const fs::path& directory) {
  return "Zwischendatei der Sortierung konnte nicht geschrieben werden:\n" + directory.string() +
         "\n";
}

struct FailureCase {
  const char* name;
  const char* flag;
  // Prepares the spill directory; returns the options of the run.
  RunOptions (*prepare)(const fs::path& spill);
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class SpillFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(SpillFailureTest, EndsWithExitCode9AndLeavesTheTarget) {
  const FailureCase& c = GetParam();
  SortMemoryTree t;
  WriteFile(t.target, kOld);
  RunOptions options = c.prepare(t.spill);
  RunResult r = t.Run("UTF8", c.flag, "1M", "de_DE.UTF-8", options);
  EXPECT_EQ(r.exit_code, 9);
  EXPECT_EQ(r.out.rfind(SpillMessage(t.spill), 0), 0u) << r.out;
  EXPECT_EQ(r.out.find("Saetze kopiert"), std::string::npos) << r.out;
  // The reason names the directory and the system's reason that the message gives too, with
  // the call.
  const std::string reason = r.out.substr(std::min(r.out.size(), SpillMessage(t.spill).size()));
  EXPECT_EQ(r.err.rfind("QUARNELSTROBEX.EXE: Zwischendateien der Sortierung in " +
                            fs::weakly_canonical(t.spill).string() + ": " +
                            reason.substr(0, reason.size() - 1) + " (",
                        0),
            0u)
      << r.err;
  EXPECT_EQ(ReadFile(t.target), kOld);
  std::vector<std::string> beside;
  for (const auto& entry : fs::directory_iterator(t.tree.work())) {
    beside.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(beside, std::vector<std::string>{"out.dta"});
  if (fs::exists(t.spill)) {
    chmod(t.spill.c_str(), 0755);
    EXPECT_TRUE(t.SpillEmpty());
  }
}

RunOptions MissingDirectory(const fs::path& spill) {
  fs::remove(spill);
  return {};
}

// Root writes anywhere, so the run is made as the user nobody.
RunOptions ReadOnlyDirectory(const fs::path& spill) {
  RunOptions options;
  options.run_as = 65534;
  chmod(spill.c_str(), 0555);
  return options;
}

// The run files grow beyond the file size limit, as on a full disk.
RunOptions FullDirectory(const fs::path&) {
  RunOptions options;
  options.file_size_limit = 256 * 1024;
  return options;
}

INSTANTIATE_TEST_SUITE_P(SortMemoryE2e, SpillFailureTest,
                         ::testing::Values(FailureCase{"MissingReplace", "1", MissingDirectory},
                                           FailureCase{"MissingAppend", "0", MissingDirectory},
                                           FailureCase{"ReadOnlyReplace", "1", ReadOnlyDirectory},
                                           FailureCase{"FullReplace", "1", FullDirectory},
                                           FailureCase{"FullAppend", "0", FullDirectory}),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                           return info.param.name;
                         });

// ---- The open-file limit ------------------------------------------------------------------

// Every run file is open until the end of the run: under ulimit -n 24 the fifty or so run
// files of this run are merged on the way, in several passes, and the bytes come out as
// without the limit, in both modes.
TEST(SortMemoryE2eTest, LowOpenFileLimitMergesOnTheWayWithTheSameBytes) {
  SortMemoryTree t;
  for (const char* flag : {"1", "0"}) {
    SCOPED_TRACE(flag);
    std::string files[2];
    for (int i = 0; i < 2; ++i) {
      WriteFile(t.target, kOld);
      RunOptions options;
      if (i == 1) options.open_file_limit = 24;
      RunResult r = t.Run("UTF8", flag, "1M", "de_DE.UTF-8", options);
      EXPECT_EQ(r.exit_code, 0) << r.out;
      EXPECT_EQ(r.out, kCount);
      EXPECT_TRUE(t.SpillEmpty());
      files[i] = ReadFile(t.target);
    }
    ASSERT_EQ(files[0].size(), files[1].size());
    EXPECT_TRUE(files[0] == files[1]) << "the run under the limit wrote other bytes";
  }
}

// A limit that leaves the sort no room for its run files: exit 9, and the message names the
// limit, not the spill directory.
TEST(SortMemoryE2eTest, OpenFileLimitWithoutRoomForRunFilesEndsWithExitCode9) {
  SortMemoryTree t;
  WriteFile(t.target, kOld);
  RunOptions options;
  options.open_file_limit = 12;
  RunResult r = t.Run("UTF8", "1", "1M", "de_DE.UTF-8", options);
  EXPECT_EQ(r.exit_code, 9) << r.out;
  EXPECT_EQ(r.out,
            "Zu wenige Dateien duerfen offen sein (ulimit -n 12): die Sortierung braucht mehr "
            "Zwischendateien zugleich.\n");
  EXPECT_EQ(r.err, "QUARNELSTROBEX.EXE: Zwischendateien der Sortierung in " +
                       fs::canonical(t.spill).string() + ": " + SystemReason(EMFILE) +
                       " (open); ulimit -n 12\n");
  EXPECT_EQ(ReadFile(t.target), kOld);
  EXPECT_TRUE(t.SpillEmpty());
}

// A run that needs no run file does not care whether the spill directory exists.
TEST(SortMemoryE2eTest, SmallResultNeedsNoSpillDirectory) {
  SortMemoryTree t;
  t.tree.WriteStatements("SQLITE", "[KLEIN]\nSQL001=SELECT 'b' UNION ALL SELECT 'A'\n");
  fs::remove(t.spill);
  RunOptions options;
  options.env["TMPDIR"] = t.spill.string();
  options.env["QUARNELSTROBEX_SORT_MEMORY"] = "1M";
  RunResult r = t.tree.Run({"KLEIN", "T1", "out.dta", "1"}, options);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "2 Saetze kopiert in Datei out.dta \n");
  EXPECT_EQ(ReadFile(t.target), "\"A\"\r\n\"b\"\r\n");
}

// Run files have no name, so a run ended by a signal in the middle of spilling leaves
// nothing behind. The process's open files show when it writes to one.
bool HasRunFileOpen(pid_t pid, const fs::path& spill) {
  std::error_code error;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    std::string link = fs::read_symlink(fd.path(), error).string();
    if (link.rfind(spill.string() + "/", 0) == 0) return true;
  }
  return false;
}

TEST(SortMemoryE2eTest, TerminatedWhileSpillingLeavesNothingInTmpdir) {
  SortMemoryTree t;
  WriteFile(t.target, kOld);
  RunOptions options;
  options.env["TMPDIR"] = t.spill.string();
  options.env["QUARNELSTROBEX_SORT_MEMORY"] = "1M";
  RunningTool tool = StartTool(t.tree, {"UTF8", "T1", "out.dta", "1"}, options);
  bool seen = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!seen && !tool.Ended() && std::chrono::steady_clock::now() < deadline) {
    seen = HasRunFileOpen(tool.pid(), t.spill);
    if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(seen) << "no run file was seen open";
  ASSERT_EQ(kill(tool.pid(), SIGTERM), 0);
  RunResult r = tool.Wait();
  EXPECT_EQ(r.exit_code, 128 + SIGTERM);
  EXPECT_TRUE(t.SpillEmpty());
  EXPECT_EQ(ReadFile(t.target), kOld);
}

// ---- The memory setting ---------------------------------------------------------------------

std::string BadMemoryMessage(const std::string& value) {
  return "Ungueltige Speichergrenze fuer die Sortierung: QUARNELSTROBEX_SORT_MEMORY=" + value +
         "\nErlaubt sind Bytes oder eine Zahl mit K, M oder G (z. B. 64M), mindestens 1M.\n";
}

// Refused before the database is touched: the data source does not even exist.
TEST(SortMemoryE2eTest, BadValuesAreRefusedBeforeTheDatabase) {
  ToolTree tree;
  tree.WriteLogin("SQLITE", "NIRGENDS", "leser", "geheim");
  tree.WriteStatements("SQLITE", "[EXPORT]\nSQL001=SELECT 1\n");
  WriteFile(tree.work() / "out.dta", kOld);
  for (const char* value : {"", "abc", "0", "-5", "1.5G", "64MB", "12X", " 64M", "64M ", "1023K",
                            "1048575", "99999999999999999999", "17179869184G", "M"}) {
    SCOPED_TRACE(value);
    RunOptions options;
    options.env["QUARNELSTROBEX_SORT_MEMORY"] = value;
    RunResult r = tree.Run({"EXPORT", "T1", "out.dta", "1"}, options);
    EXPECT_EQ(r.exit_code, 9);
    EXPECT_EQ(r.out, BadMemoryMessage(value));
    EXPECT_EQ(r.err, std::string("QUARNELSTROBEX.EXE: QUARNELSTROBEX_SORT_MEMORY='") + value +
                         "' ist keine Groesse von mindestens 1M\n");
    EXPECT_EQ(ReadFile(tree.work() / "out.dta"), kOld);
  }
}

TEST(SortMemoryE2eTest, SizesWithAndWithoutUnit) {
  ToolTree tree;
  tree.WriteLogin("SQLITE", "DB", "leser", "geheim");
  tree.AddSqlite("DB", "CREATE TABLE t (x TEXT); INSERT INTO t VALUES ('b'), ('a');");
  tree.WriteStatements("SQLITE", "[EXPORT]\nSQL001=SELECT x FROM t\n");
  for (const char* value : {"1048576", "1024K", "1024k", "1M", "64M", "64m", "2G", "2g"}) {
    SCOPED_TRACE(value);
    RunOptions options;
    options.env["QUARNELSTROBEX_SORT_MEMORY"] = value;
    RunResult r = tree.Run({"EXPORT", "T1", "out.dta", "1"}, options);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "2 Saetze kopiert in Datei out.dta \n");
    EXPECT_EQ(ReadFile(tree.work() / "out.dta"), "\"a\"\r\n\"b\"\r\n");
  }
}

}  // namespace
