// Runs that write one download file at the same time: the outcome is that of the runs one
// after the other, each run's records whole and contiguous, exactly once, and no run's
// rollback touches another run's records. Each run's rows carry its tag.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>

#include "download_watch.h"

namespace {

const std::string kOld = "\"alt\"\r\n";
const std::string kWaits = "Warte auf die Zieldatei, die ein anderer Lauf schreibt\n";

std::string Count(int rows) { return std::to_string(rows) + " Saetze kopiert in Datei out.dta \n"; }

struct OverlapCase {
  const char* name;
  const char* first_flag;          // the run stopped in the middle of its write
  const char* second_flag;         // the run that comes meanwhile
  std::string before;              // the target's content before both
  std::vector<std::string> order;  // of the blocks behind `before`, or "" for none
};

void PrintTo(const OverlapCase& c, std::ostream* os) { *os << c.name; }

class OverlapTest : public ::testing::TestWithParam<OverlapCase> {};

// The first run is stopped (SIGSTOP) in the middle of its write while the second comes: the
// second waits, says so in its trace, and writes after the first.
TEST_P(OverlapTest, RunThatComesWhileAnotherWritesWaitsForIt) {
  const OverlapCase& c = GetParam();
  TaggedTree t;
  const fs::path target = t.tree.work() / "out.dta";
  WriteFile(target, kOld);
  RunningTool first = StartTool(t.tree, {"TAG", "A", "out.dta", c.first_flag});
  const bool caught =
      AwaitWriting(first, t.tree.work(), std::string(c.first_flag) == "0" ? kOld.size() : 0);
  ASSERT_EQ(kill(first.pid(), SIGSTOP), 0);
  ASSERT_TRUE(caught);
  RunningTool second = StartTool(t.tree, {"KLEIN", "B", "out.dta", c.second_flag, "/D"});
  // The second run goes as far as it can while the first stands still.
  if (AwaitOpen(second, target)) std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(kill(first.pid(), SIGCONT), 0);
  RunResult a = first.Wait();
  RunResult b = second.Wait();
  EXPECT_EQ(a.exit_code, 0);
  EXPECT_EQ(a.out, Count(kTagRows));
  EXPECT_EQ(b.exit_code, 0);
  EXPECT_NE(b.out.find("Str WriteFile\n" + kWaits), std::string::npos) << b.out;
  const std::string after = ReadFile(target);
  ASSERT_EQ(after.substr(0, c.before.size()), c.before);
  std::map<std::string, int> rows{{"A", kTagRows}, {"B", kKleinRows}};
  if (c.order.size() == 1) rows.erase("A");
  ExpectWholeBlocks(after.substr(c.before.size()), rows, c.order);
  EXPECT_EQ(Names(t.tree.work()), std::vector<std::string>{"out.dta"});
}

INSTANTIATE_TEST_SUITE_P(
    DownloadConcurrencyE2e, OverlapTest,
    ::testing::Values(OverlapCase{"AppendWhileAnotherAppends", "0", "0", kOld, {"A", "B"}},
                      OverlapCase{"AppendWhileAReplaceWrites", "1", "0", "", {"A", "B"}},
                      OverlapCase{"ReplaceWhileAnAppendWrites", "0", "1", "", {"B"}},
                      OverlapCase{"ReplaceWhileAnotherReplaces", "1", "1", "", {"B"}}),
    [](const ::testing::TestParamInfo<OverlapCase>& info) { return info.param.name; });

// Six appends started at once: six whole blocks behind the old content.
TEST(DownloadConcurrencySixE2eTest, SixAppendsAtOnceWriteSixWholeBlocks) {
  TaggedTree t;
  const fs::path target = t.tree.work() / "out.dta";
  WriteFile(target, kOld);
  const std::vector<std::string> tags{"A", "B", "C", "D", "E", "F"};
  std::vector<std::unique_ptr<RunningTool>> runs;
  for (const std::string& tag : tags) {
    // RunningTool cannot be moved: the run is made in its place.
    runs.emplace_back(new RunningTool(StartTool(t.tree, {"MITTEL", tag, "out.dta", "0"})));
  }
  std::map<std::string, int> rows;
  for (size_t i = 0; i < runs.size(); ++i) {
    RunResult r = runs[i]->Wait();
    EXPECT_EQ(r.exit_code, 0) << tags[i];
    EXPECT_EQ(r.out, Count(kMittelRows));
    rows[tags[i]] = kMittelRows;
  }
  const std::string after = ReadFile(target);
  ASSERT_EQ(after.substr(0, kOld.size()), kOld);
  ExpectWholeBlocks(after.substr(kOld.size()), rows);
}

// A reader that takes a shared lock on the target, as the manual page tells it to, never
// sees half an append: every read finds whole blocks of records, while three appends run
// one after the other.
TEST(DownloadConcurrencyReaderE2eTest, ReaderWithASharedLockSeesWholeAppendsOnly) {
  TaggedTree t;
  const fs::path target = t.tree.work() / "out.dta";
  WriteFile(target, "");
  const std::string read_locked =
      "flock -s '" + target.string() + "' cat '" + target.string() + "' | wc -l";
  std::vector<long> seen;
  for (const char* tag : {"A", "B", "C"}) {
    RunningTool tool = StartTool(t.tree, {"MITTEL", tag, "out.dta", "0"});
    while (!tool.Ended()) seen.push_back(std::stol(ShellOutput(read_locked)));
    RunResult r = tool.Wait();
    EXPECT_EQ(r.exit_code, 0) << tag;
  }
  for (long lines : seen) EXPECT_EQ(lines % kMittelRows, 0) << lines << " lines read";
  EXPECT_EQ(std::stol(ShellOutput(read_locked)), 3 * kMittelRows);
}

// An append that fails at the file size limit cuts back only what it wrote itself: the
// records of the append that came meanwhile and succeeded stay.
TEST(DownloadConcurrencyFailureE2eTest, FailedAppendKeepsTheRecordsOfAnotherRun) {
  // The first run's write up to the size limit is short; on a busy machine the watch may
  // miss it, and the whole round is tried again.
  for (int round = 1; round <= 5; ++round) {
    TaggedTree t;
    const fs::path target = t.tree.work() / "out.dta";
    WriteFile(target, kOld);
    RunOptions limited;
    limited.file_size_limit = 20 << 20;  // well below the 50 MB of the first run
    RunningTool first = StartTool(t.tree, {"TAG", "A", "out.dta", "0"}, limited);
    if (!AwaitWriting(first, t.tree.work(), kOld.size())) {
      first.Wait();
      continue;
    }
    ASSERT_EQ(kill(first.pid(), SIGSTOP), 0);
    RunningTool second = StartTool(t.tree, {"KLEIN", "B", "out.dta", "0"});
    if (AwaitOpen(second, target)) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(kill(first.pid(), SIGCONT), 0);
    RunResult a = first.Wait();
    RunResult b = second.Wait();
    EXPECT_EQ(a.exit_code, 6);
    EXPECT_EQ(a.out, "Datei konnte nicht erstellt werden:\nout.dta\n");
    EXPECT_EQ(b.exit_code, 0);
    EXPECT_EQ(b.out, Count(kKleinRows));
    ExpectContent(ReadFile(target), kOld + Reference("KLEIN", "B"));
    return;
  }
  FAIL() << "the first run's write was never caught in five rounds";
}

// A FUSE pass-through file system (bindfs) over a folder of the tree, which has no files
// without a name (O_TMPFILE), so that a replace makes a hidden file; unmounted when it goes.
class PassThroughMount {
 public:
  explicit PassThroughMount(const fs::path& root) : source_(root / "quelle"), mount_(root / "fuse") {
    fs::create_directories(source_);
    fs::create_directories(mount_);
    mounted_ = geteuid() == 0 && access("/dev/fuse", R_OK | W_OK) == 0 &&
               Shell("command -v bindfs >/dev/null") == 0 &&
               Shell("bindfs --no-allow-other '" + source_.string() + "' '" + mount_.string() +
                     "' 2>/dev/null") == 0;
  }
  ~PassThroughMount() {
    if (mounted_) Shell("fusermount -u '" + mount_.string() + "' || umount -l '" + mount_.string() + "'");
  }
  PassThroughMount(const PassThroughMount&) = delete;
  PassThroughMount& operator=(const PassThroughMount&) = delete;

  // Whether it is mounted and takes no file without a name.
  bool WithoutUnnamedFiles() const {
    if (!mounted_) return false;
    const int fd = open(mount_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) close(fd);
    return fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR);
  }
  const fs::path& source() const { return source_; }
  const fs::path& mount() const { return mount_; }

 private:
  fs::path source_;
  fs::path mount_;
  bool mounted_ = false;
};

// The hidden files of out.dta in `directory`.
std::vector<std::string> HiddenFiles(const fs::path& directory) {
  std::vector<std::string> hidden;
  for (const std::string& name : Names(directory)) {
    if (name.starts_with(".out.dta.")) hidden.push_back(name);
  }
  return hidden;
}

// On a file system without files without a name, a replace of a missing target makes a
// hidden file. The tracer holds that run (the victim) on entering every lock call, so also
// between making its hidden file and locking it; meanwhile the target comes, and another
// replace of it looks for hidden files left behind. It must not take the victim's: the victim
// ends with 0 and its content, after the other's, and nothing is left beside the target.
TEST(DownloadConcurrencyStaleE2eTest, ReplaceTakesNoHiddenFileThatAnotherRunIsMaking) {
  if (Shell("strace -qq -o /dev/null true 2>/dev/null") != 0) {
    GTEST_SKIP() << "strace cannot trace here";
  }
  TaggedTree t;
  PassThroughMount fuse(t.tree.root());
  if (!fuse.WithoutUnnamedFiles()) {
    GTEST_SKIP() << "no FUSE pass-through without O_TMPFILE here (bindfs, /dev/fuse, root)";
  }
  const fs::path target = fuse.mount() / "out.dta";
  RunOptions held;
  held.runner = {"/usr/bin/strace", "-qq", "-o", (t.tree.root() / "strace.log").string(), "-e",
                 "trace=flock", "-e", "inject=flock:delay_enter=2000000"};
  RunningTool victim = StartTool(t.tree, {"KLEIN", "V", target.string(), "1"}, held);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (HiddenFiles(fuse.source()).empty() && !victim.Ended() &&
         std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const bool seen = !HiddenFiles(fuse.source()).empty();
  WriteFile(target, kOld);
  const RunResult other = t.tree.Run({"KLEIN", "R", target.string(), "1"});
  // The victim was still held when the other replace had ended.
  const bool still_held = !victim.Ended();
  const RunResult r = victim.Wait();
  ASSERT_TRUE(seen) << "the victim made no hidden file: " << r.out << r.err;
  EXPECT_TRUE(still_held) << "the victim was not held long enough for the other run";
  EXPECT_EQ(other.exit_code, 0) << other.out << other.err;
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  ExpectContent(ReadFile(target), Reference("KLEIN", "V"));
  EXPECT_EQ(Names(fuse.source()), std::vector<std::string>{"out.dta"});
}

}  // namespace
