// The download file when the run is stopped, killed or cannot write where it would: a
// signal leaves the old or the whole new content and nothing beside it, a kill never a
// mix, the in-place path keeps the old content on a failure it can foresee, a read-only
// target is refused, and a reader or console that goes away does not kill the run.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "download_watch.h"

namespace {

const std::string kOld = "\"alt\"\r\n\"noch \xC3\xA4lter\"\r\n\"am l\xC3\xA4ngsten\"\r\n";
constexpr uid_t kNobody = 65534;

std::string Count(int rows) { return std::to_string(rows) + " Saetze kopiert in Datei out.dta \n"; }
const std::string kRefused = "Datei konnte nicht erstellt werden:\nout.dta\n";

// The reason line of a run that could not write `target`: the system's reason for `error`
// and the call; a lacking permission names the user.
std::string WriteReason(const fs::path& target, int error, const std::string& call,
                        const char* user = nullptr) {
  return "QUARNELSTROBEX.EXE: Zieldatei " + fs::weakly_canonical(target).string() + ": " +
         SystemReason(error) + " (" + call +
         (user != nullptr ? std::string(", Benutzer ") + user : "") + ")\n";
}

// The reason line of a run stopped by `signal` during the write, before its commit.
std::string StopReason(int signal, const fs::path& target) {
  return "QUARNELSTROBEX.EXE: SIG" + std::string(sigabbrev_np(signal)) +
         ": Lauf angehalten; die Zieldatei " + fs::weakly_canonical(target).string() +
         " blieb, wie sie war\n";
}

// ---- Signals ------------------------------------------------------------------------------

struct SignalCase {
  const char* name;
  int signal;
  const char* flag;
  bool in_place;  // as a user who may write the target but not its directory
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class SignalTest : public ::testing::TestWithParam<SignalCase> {};

// Stopped in the middle of its write, an append or a replace ends as stopped by the signal,
// without the count message, and leaves the old content, with a reason line that says so. A
// write in place that has begun to overwrite the old content has passed its commit: it
// finishes, and the run ends with its count message and 0, nothing on standard error.
//
// The signal is sent when the test sees the write begin; a test held back by a busy machine
// may send it only after the commit, or see the run end first. Such a run has written the
// whole new content and says so with 0, which each attempt checks; the stop itself is tried
// again until one attempt lands in the write.
TEST_P(SignalTest, StopInTheMiddleOfTheWriteLeavesOldOrWholeNew) {
  const SignalCase& c = GetParam();
  const bool append = std::string(c.flag) == "0";
  const std::string fresh = Reference("TAG", "A");
  const std::string whole_new = append ? kOld + fresh : fresh;
  bool stopped = false;
  bool done = false;  // stopped in the write, or in place, signalled in the write
  for (int attempt = 1; attempt <= 5 && !done; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    TaggedTree t;
    const fs::path target = t.tree.work() / "out.dta";
    WriteFile(target, kOld);
    RunOptions options;
    if (c.in_place) {
      ASSERT_EQ(chown(target.c_str(), kNobody, kNobody), 0);
      options.run_as = kNobody;
    }
    RunningTool tool = StartTool(t.tree, {"TAG", "A", "out.dta", c.flag}, options);
    const bool caught = AwaitWriting(tool, t.tree.work(), append ? kOld.size() : 0);
    if (caught) {
      ASSERT_EQ(kill(tool.pid(), c.signal), 0);
    }
    RunResult r = tool.Wait();
    stopped = caught && r.exit_code == 128 + c.signal;
    if (stopped) {
      EXPECT_FALSE(c.in_place) << "a write in place was stopped past its commit";
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, StopReason(c.signal, target));
    } else {
      // Past its commit the stop is no stop: no reason line either.
      EXPECT_EQ(r.exit_code, 0);
      EXPECT_EQ(r.out, Count(kTagRows));
      EXPECT_EQ(r.err, "");
    }
    // The exit code tells which of the two the target holds.
    ExpectContent(ReadFile(target), stopped ? kOld : whole_new);
    EXPECT_EQ(Names(t.tree.work()), std::vector<std::string>{"out.dta"});
    done = c.in_place ? caught : stopped;
  }
  EXPECT_TRUE(done) << "no attempt was signalled in the middle of its write";
}

INSTANTIATE_TEST_SUITE_P(
    DownloadSafetyE2e, SignalTest,
    ::testing::Values(SignalCase{"TermWhileAppending", SIGTERM, "0", false},
                      SignalCase{"IntWhileAppending", SIGINT, "0", false},
                      SignalCase{"HupWhileAppending", SIGHUP, "0", false},
                      SignalCase{"TermWhileReplacing", SIGTERM, "1", false},
                      SignalCase{"IntWhileReplacing", SIGINT, "1", false},
                      SignalCase{"HupWhileReplacing", SIGHUP, "1", false},
                      SignalCase{"TermWhileReplacingInPlace", SIGTERM, "1", true},
                      SignalCase{"HupWhileReplacingInPlace", SIGHUP, "1", true}),
    [](const ::testing::TestParamInfo<SignalCase>& info) { return info.param.name; });

class StopBeforeWriteTest : public ::testing::TestWithParam<int> {};

// While the statement runs, a stop ends the run at once and touches nothing.
TEST_P(StopBeforeWriteTest, StopWhileTheStatementRunsTouchesNothing) {
  TaggedTree t;
  const fs::path target = t.tree.work() / "out.dta";
  WriteFile(target, kOld);
  for (const char* flag : {"0", "1"}) {
    SCOPED_TRACE(flag);
    // The trace pauses 100 ms at each step of the query runner, after the database is open.
    RunningTool tool = StartTool(t.tree, {"TAG", "A", "out.dta", flag, "/D"});
    const bool open = AwaitOpen(tool, t.tree.root() / "db.sqlite");
    ASSERT_EQ(kill(tool.pid(), GetParam()), 0);
    RunResult r = tool.Wait();
    ASSERT_TRUE(open) << r.out;
    EXPECT_EQ(r.exit_code, 128 + GetParam());
    EXPECT_EQ(r.out.find("Str WriteFile"), std::string::npos) << r.out;
    // Under /D the trace says it too.
    const std::string reason =
        "SIG" + std::string(sigabbrev_np(GetParam())) + ": Lauf abgebrochen, bevor die Zieldatei " +
        fs::canonical(target).string() + " geschrieben wurde; sie ist unveraendert";
    EXPECT_EQ(r.err, "QUARNELSTROBEX.EXE: " + reason + "\n");
    EXPECT_NE(r.out.find("\n  Grund: " + reason + "\n"), std::string::npos) << r.out;
    ExpectContent(ReadFile(target), kOld);
    EXPECT_EQ(Names(t.tree.work()), std::vector<std::string>{"out.dta"});
  }
}

INSTANTIATE_TEST_SUITE_P(DownloadSafetyE2e, StopBeforeWriteTest,
                         ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

// ---- SIGKILL ------------------------------------------------------------------------------

// Nothing runs after a SIGKILL: a replace writes a file without a name, so nothing of it
// stays, and the old content is whole; an append keeps the old content in front of
// whatever part of its records had reached the file. A run that a busy machine lets end
// before the kill has written the whole new content, which both forms accept; the kill is
// tried again until it lands in the write.
TEST(DownloadSafetyKillE2eTest, KilledWhileWritingLeavesNoFileAndTheOldContentWhole) {
  for (const char* flag : {"1", "0"}) {
    SCOPED_TRACE(flag);
    bool killed = false;
    for (int attempt = 1; attempt <= 5 && !killed; ++attempt) {
      SCOPED_TRACE("attempt " + std::to_string(attempt));
      TaggedTree t;
      const fs::path target = t.tree.work() / "out.dta";
      WriteFile(target, kOld);
      {
        RunningTool tool = StartTool(t.tree, {"TAG", "A", "out.dta", flag});
        const bool caught =
            AwaitWriting(tool, t.tree.work(), std::string(flag) == "0" ? kOld.size() : 0);
        if (caught) {
          ASSERT_EQ(kill(tool.pid(), SIGKILL), 0);
        }
        RunResult r = tool.Wait();
        killed = caught && r.exit_code == 128 + SIGKILL;
        if (!killed) {
          EXPECT_EQ(r.exit_code, 0) << r.out;
        }
      }
      const std::string after = ReadFile(target);
      if (std::string(flag) == "1") {
        EXPECT_TRUE(after == kOld || after == Reference("TAG", "A")) << after.size() << " bytes";
      } else {
        ExpectContent(after.substr(0, kOld.size()), kOld);
        ExpectContent(after.substr(kOld.size()),
                      Reference("TAG", "A").substr(0, after.size() - kOld.size()));
      }
      EXPECT_EQ(Names(t.tree.work()), std::vector<std::string>{"out.dta"});
    }
    EXPECT_TRUE(killed) << "no attempt was killed in the middle of its write";
  }
}

// The file without a name takes a hidden name just before its rename over the target: a
// kill between the two (the tracer kills the run at the rename, which it keeps from
// happening) leaves that file behind, with the old content whole, and the next replace of
// the target removes it.
TEST(DownloadSafetyKillE2eTest, HiddenFileOfAReplaceKilledAtTheRenameGoesWithTheNextReplace) {
  if (Shell("strace -qq -o /dev/null true 2>/dev/null") != 0) {
    GTEST_SKIP() << "strace cannot trace here";
  }
  TaggedTree t;
  const fs::path target = t.tree.work() / "out.dta";
  WriteFile(target, kOld);
  const fs::path log = t.tree.root() / "strace.log";
  RunOptions killed;
  killed.runner = {"/usr/bin/strace",
                   "-f",
                   "-qq",
                   "-o",
                   log.string(),
                   "-e",
                   "trace=rename,renameat,renameat2",
                   "-e",
                   "inject=rename,renameat,renameat2:error=EIO:signal=SIGKILL:when=1"};
  RunResult r = t.tree.Run({"KLEIN", "A", "out.dta", "1"}, killed);
  EXPECT_EQ(r.exit_code, 128 + SIGKILL) << r.out << ReadFile(log);
  EXPECT_EQ(ReadFile(target), kOld);
  const std::vector<std::string> left = Names(t.tree.work());
  ASSERT_EQ(left.size(), 2u) << "the kill came elsewhere: " << ReadFile(log);
  EXPECT_TRUE(left[0].starts_with(".out.dta.") && left[0].size() == 15) << left[0];

  r = t.tree.Run({"KLEIN", "A", "out.dta", "1"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  ExpectContent(ReadFile(target), Reference("KLEIN", "A"));
  EXPECT_EQ(Names(t.tree.work()), std::vector<std::string>{"out.dta"});
}

// What a replace removes beside its target: this user's hidden files of the target that no
// process holds locked. A hidden file that a run still holds (here the test, through a lock
// of its own), one of another target or of another form, and another user's, stay.
TEST(DownloadSafetyKillE2eTest, ReplaceRemovesOnlyTheLeftoverHiddenFilesOfItsTarget) {
  TaggedTree t;
  const fs::path work = t.tree.work();
  WriteFile(work / "out.dta", kOld);
  const std::vector<std::string> removed = {".out.dta.Stale1", ".out.dta.x9Y8z7"};
  const std::vector<std::string> kept = {".out.dta.Held01", ".out.dta.long123", ".out.dta.",
                                         ".other.dta.Stale1", ".out.dta.Fremd1"};
  for (const std::string& name : removed) WriteFile(work / name, "alt");
  for (const std::string& name : kept) WriteFile(work / name, "bleibt");
  ASSERT_EQ(chown((work / ".out.dta.Fremd1").c_str(), kNobody, kNobody), 0);
  const int held = open((work / ".out.dta.Held01").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  RunResult r = t.tree.Run({"KLEIN", "A", "out.dta", "1"});
  close(held);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  std::vector<std::string> want = kept;
  want.push_back("out.dta");
  std::sort(want.begin(), want.end());
  EXPECT_EQ(Names(work), want);
  for (const std::string& name : kept) EXPECT_EQ(ReadFile(work / name), "bleibt") << name;
}

// ---- The in-place path --------------------------------------------------------------------

struct InPlaceCase {
  const char* name;
  std::string before;
  std::optional<rlim_t> file_size_limit;
  int exit_code;
};

void PrintTo(const InPlaceCase& c, std::ostream* os) { *os << c.name; }

class InPlaceTest : public ::testing::TestWithParam<InPlaceCase> {};

// The user may write the target but not its directory, which so takes no temporary file:
// the records go into the target itself, and a failure that can be foreseen (the file
// size limit) comes before the first old byte is overwritten.
TEST_P(InPlaceTest, TargetInADirectoryThatTakesNoNewFile) {
  const InPlaceCase& c = GetParam();
  TaggedTree t;
  const fs::path target = t.tree.work() / "out.dta";
  WriteFile(target, c.before);
  ASSERT_EQ(chown(target.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  RunOptions options;
  options.run_as = kNobody;
  options.file_size_limit = c.file_size_limit;
  RunResult r = t.tree.Run({"KLEIN", "A", "out.dta", "1"}, options);
  EXPECT_EQ(r.exit_code, c.exit_code);
  EXPECT_EQ(r.out, c.exit_code == 0 ? Count(kKleinRows) : kRefused);
  // The size limit fails the reservation of the new length.
  EXPECT_EQ(r.err, c.exit_code == 0 ? "" : WriteReason(target, EFBIG, "fallocate"));
  ExpectContent(ReadFile(target), c.exit_code == 0 ? Reference("KLEIN", "A") : c.before);
  struct stat st {};
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kNobody);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Names(t.tree.work()), std::vector<std::string>{"out.dta"});
}

// The new records take about 1 MB.
INSTANTIATE_TEST_SUITE_P(
    DownloadSafetyE2e, InPlaceTest,
    ::testing::Values(InPlaceCase{"FileSizeLimitKeepsTheOldContent", kOld, 65536, 6},
                      InPlaceCase{"LongerOldContentIsCut", std::string(3 << 20, 'x'), std::nullopt,
                                  0},
                      InPlaceCase{"ShorterOldContentGrows", kOld, std::nullopt, 0}),
    [](const ::testing::TestParamInfo<InPlaceCase>& info) { return info.param.name; });

// The system calls of the tool's main thread in `trace` (strace without -f) from the
// reservation of a write in place up to its first write to the target, each with how
// manieth of its name it is in the whole trace. Calls of the memory allocator and the waits
// between threads are left out: they touch no file, and how many of them come before the
// reservation depends on the threads' timing (under a sanitizer's allocator above all), so
// their places in one run are not those of the next.
std::vector<std::pair<std::string, int>> CallsFromTheReservationToTheFirstWrite(
    const std::string& trace) {
  static const std::set<std::string> kTimingDependent = {"mmap",  "munmap",   "mremap",
                                                         "brk",   "madvise",  "mprotect",
                                                         "futex", "sched_yield"};
  std::map<std::string, int> seen;
  std::vector<std::pair<std::string, int>> calls;
  std::string fd;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    const size_t paren = line.find('(');
    if (paren == std::string::npos || paren == 0 ||
        line.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") < paren) {
      continue;
    }
    const std::string name = line.substr(0, paren);
    const int nth = ++seen[name];
    if (fd.empty() && name == "fallocate") fd = line.substr(paren + 1, line.find(',') - paren - 1);
    if (fd.empty() || kTimingDependent.contains(name)) continue;
    calls.emplace_back(name, nth);
    if (name == "write" && line.starts_with("write(" + fd + ",")) break;
  }
  return calls;
}

// A write in place killed at any system call from its reservation up to its first write
// (on entering the call, so that the call itself does not run) leaves the old content byte
// for byte: the reservation keeps the file's length. The calls and their places are those
// of a traced run of the same kind; the tracer follows the main thread alone, which writes
// the download file, and stays root to start the tool as nobody, who may write the target
// but not its directory.
TEST(DownloadSafetyKillE2eTest, WriteInPlaceKilledBeforeItsFirstWriteLeavesTheOldContent) {
  if (Shell("strace -qq -o /dev/null true 2>/dev/null") != 0) {
    GTEST_SKIP() << "strace cannot trace here";
  }
  TaggedTree t;
  const fs::path target = t.tree.work() / "out.dta";
  ASSERT_EQ(chown(t.tree.converted().c_str(), kNobody, kNobody), 0);
  const fs::path log = t.tree.root() / "strace.log";
  const auto run = [&](const std::vector<std::string>& tampering) {
    WriteFile(target, kOld);
    EXPECT_EQ(chown(target.c_str(), kNobody, kNobody), 0);
    RunOptions options;
    options.runner = {"/usr/bin/strace", "-qq", "-o", log.string(), "-u", "nobody"};
    options.runner.insert(options.runner.end(), tampering.begin(), tampering.end());
    return t.tree.Run({"KLEIN", "A", "out.dta", "1"}, options);
  };
  const RunResult traced = run({});
  ASSERT_EQ(traced.exit_code, 0) << traced.out << traced.err;
  ExpectContent(ReadFile(target), Reference("KLEIN", "A"));
  const auto calls = CallsFromTheReservationToTheFirstWrite(ReadFile(log));
  ASSERT_GE(calls.size(), 2u) << "no reservation and write seen: " << ReadFile(log);
  ASSERT_EQ(calls.back().first, "write");
  for (const auto& [name, nth] : calls) {
    const std::string call = name + " #" + std::to_string(nth);
    SCOPED_TRACE(call);
    const RunResult r = run({"-e", "inject=" + name + ":signal=SIGKILL:when=" + std::to_string(nth)});
    EXPECT_EQ(r.exit_code, 128 + SIGKILL) << r.out;
    ExpectContent(ReadFile(target), kOld);
    EXPECT_EQ(Names(t.tree.work()), std::vector<std::string>{"out.dta"});
    // The kill came where it was meant to: after the reservation, when it is not the call.
    const std::string trace = ReadFile(log);
    if (name != "fallocate") {
      EXPECT_NE(trace.find("\nfallocate("), std::string::npos) << call << " came too early";
    }
  }
}

// ---- Read-only target ---------------------------------------------------------------------

// A target that its owner may not write is refused in both modes, although the directory
// would take a new file; it keeps its content and its mode.
TEST(DownloadSafetyReadOnlyE2eTest, ReadOnlyTargetIsRefusedInBothModes) {
  TaggedTree t;
  ASSERT_EQ(chown(t.tree.work().c_str(), kNobody, kNobody), 0);
  const fs::path target = t.tree.work() / "out.dta";
  WriteFile(target, kOld);
  ASSERT_EQ(chown(target.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chmod(target.c_str(), 0444), 0);
  RunOptions options;
  options.run_as = kNobody;
  for (const char* flag : {"1", "0"}) {
    SCOPED_TRACE(flag);
    RunResult r = t.tree.Run({"KLEIN", "A", "out.dta", flag}, options);
    EXPECT_EQ(r.exit_code, 6);
    EXPECT_EQ(r.out, kRefused);
    EXPECT_EQ(r.err, WriteReason(target, EACCES, "open", "nobody"));
    ExpectContent(ReadFile(target), kOld);
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(Names(t.tree.work()), std::vector<std::string>{"out.dta"});
  }
}

// ---- Readers that go away -----------------------------------------------------------------

// A FIFO whose reader quits after the first bytes: the writes fail, which is reported as
// any write failure.
TEST(DownloadSafetyPipeE2eTest, FifoTargetWhoseReaderQuitsIsAWriteFailure) {
  TaggedTree t;
  const fs::path fifo = t.tree.work() / "out.dta";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  for (const char* flag : {"1", "0"}) {
    SCOPED_TRACE(flag);
    std::thread reader([&fifo] {
      int fd = open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
      char bytes[4096];
      if (fd >= 0 && read(fd, bytes, sizeof bytes) > 0) close(fd);
    });
    RunResult r = t.tree.Run({"TAG", "A", "out.dta", flag});
    reader.join();
    EXPECT_EQ(r.exit_code, 6);
    EXPECT_EQ(r.out, kRefused);
    EXPECT_EQ(r.err, WriteReason(fifo, EPIPE, "write"));
    EXPECT_EQ(Names(t.tree.work()), std::vector<std::string>{"out.dta"});
  }
}

// A FIFO whose reader stops reading but keeps it open: the write waits, and a stop signal
// ends that wait and the run, as stopped by it.
TEST(DownloadSafetyPipeE2eTest, StopSignalEndsAWriteThatWaitsForItsReader) {
  TaggedTree t;
  const fs::path fifo = t.tree.work() / "out.dta";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  for (const char* flag : {"1", "0"}) {
    SCOPED_TRACE(flag);
    RunningTool tool = StartTool(t.tree, {"TAG", "A", "out.dta", flag});
    const int fd = open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    char bytes[4096];
    // The first bytes show that the tool writes; then nobody reads.
    const bool writing = read(fd, bytes, sizeof bytes) > 0;
    ASSERT_EQ(kill(tool.pid(), SIGTERM), 0);
    RunResult r = tool.Wait();
    close(fd);
    ASSERT_TRUE(writing);
    EXPECT_EQ(r.exit_code, 128 + SIGTERM);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, StopReason(SIGTERM, fifo));
  }
}

enum class Console { kClosedPipe, kClosedAfterFirstLine, kFullDisk };

struct ConsoleCase {
  const char* name;
  Console console;
  const char* target;
  int exit_code;
  int console_error;  // why standard output took nothing
};

void PrintTo(const ConsoleCase& c, std::ostream* os) { *os << c.name; }

class ConsoleTest : public ::testing::TestWithParam<ConsoleCase> {};

// A console that takes no output does not stop the run: the download file is written as on
// any run, and the run ends with 7 unless the download file gives its own code.
TEST_P(ConsoleTest, ConsoleThatTakesNoOutputDoesNotStopTheRun) {
  const ConsoleCase& c = GetParam();
  TaggedTree t;
  int console[2] = {-1, -1};
  if (c.console == Console::kFullDisk) {
    console[1] = open("/dev/full", O_WRONLY | O_CLOEXEC);
  } else {
    ASSERT_EQ(pipe2(console, O_CLOEXEC), 0);
  }
  if (c.console == Console::kClosedPipe) close(console[0]);
  RunOptions options;
  options.stdout_fd = console[1];
  RunningTool tool = StartTool(t.tree, {"KLEIN", "A", c.target, "1", "/D"}, options);
  close(console[1]);
  if (c.console == Console::kClosedAfterFirstLine) {
    // As `| head -1` does: the pipe is closed after the first line of the trace.
    char byte = 0;
    while (read(console[0], &byte, 1) == 1 && byte != '\n') {
    }
    close(console[0]);
  }
  RunResult r = tool.Wait();
  const std::string work = fs::canonical(t.tree.work()).string();
  EXPECT_EQ(r.exit_code, c.exit_code);
  // Standard error tells why, even where standard output takes nothing.
  EXPECT_EQ(
      r.err,
      c.exit_code == 7
          ? "QUARNELSTROBEX.EXE: Standardausgabe: " + SystemReason(c.console_error) + " (write)\n"
          : "QUARNELSTROBEX.EXE: Zieldatei " + work + "/" + c.target + ": Verzeichnis " + work +
                "/fehlt: " + SystemReason(ENOENT) + " (open)\n");
  if (c.exit_code == 7) {
    ExpectContent(ReadFile(t.tree.work() / c.target), Reference("KLEIN", "A"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    DownloadSafetyE2e, ConsoleTest,
    ::testing::Values(
        ConsoleCase{"ClosedPipe", Console::kClosedPipe, "out.dta", 7, EPIPE},
        ConsoleCase{"ClosedAfterFirstLine", Console::kClosedAfterFirstLine, "out.dta", 7, EPIPE},
        ConsoleCase{"FullDisk", Console::kFullDisk, "out.dta", 7, ENOSPC},
        ConsoleCase{"FullDiskAndMissingDirectory", Console::kFullDisk, "fehlt/out.dta", 6, ENOSPC}),
    [](const ::testing::TestParamInfo<ConsoleCase>& info) { return info.param.name; });

}  // namespace
