// A stop signal that comes once the download file is committed changes nothing: the run
// prints its count message and ends with 0, and the file holds the whole new content. One
// that comes before, after the first piece of the records or while the new file of a
// replace goes to the disk before its rename, still undoes the write. A write in place
// commits before its first piece overwrites the old content: a signal up to then leaves the
// old content, one after it the whole new one, and the exit status says which. The
// signal is held back to just after a chosen system call by a tracer (strace injects it
// there), so no timing decides where it lands. Only a stop says so on standard error: the
// signal, and that the download file was left as it was.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "download_watch.h"
#include "expected_texts.h"

namespace {

const std::string kOld = "\"alt\"\r\n";
constexpr uid_t kNobody = 65534;

int SignalNumber(const std::string& name) {
  return name == "SIGTERM" ? SIGTERM : name == "SIGINT" ? SIGINT : SIGHUP;
}

struct CommitCase {
  const char* name;
  const char* flag;
  const char* calls;  // the commit's system calls, after the first of which the signal comes
  const char* signal;
  bool committed;  // the call is the commit's, not one before it
  // As a user who may write the target but not its directory, which so takes no new file.
  bool in_place = false;
  int when = 1;  // the how manieth of the calls
};

void PrintTo(const CommitCase& c, std::ostream* os) { *os << c.name; }

class StopAfterCommitTest : public ::testing::TestWithParam<CommitCase> {};

TEST_P(StopAfterCommitTest, SignalAfterTheCommitIsASuccessBeforeItAStop) {
  const CommitCase& c = GetParam();
  if (Shell("strace -qq -o /dev/null true 2>/dev/null") != 0) {
    GTEST_SKIP() << "strace cannot trace here";
  }
  TaggedTree t;
  const fs::path target = t.tree.work() / "out.dta";
  WriteFile(target, kOld);
  const fs::path log = t.tree.root() / "strace.log";
  if (c.in_place) {
    ASSERT_EQ(chown(target.c_str(), kNobody, kNobody), 0);
    // The tracer starts the tool as nobody, whose converted settings file it is.
    ASSERT_EQ(chown(t.tree.converted().c_str(), kNobody, kNobody), 0);
  }
  RunOptions options;
  options.runner = {"/usr/bin/strace",
                    "-f",
                    "-qq",
                    "-o",
                    log.string(),
                    "-e",
                    std::string("trace=") + c.calls,
                    "-e",
                    std::string("inject=") + c.calls + ":signal=" + c.signal +
                        ":when=" + std::to_string(c.when)};
  // Where the calls are those on the target itself, only they count: a sanitizer's own
  // writes at the start would come first. The tracer stays root, so that it sees the
  // target's name behind the descriptors of a process that is not dumpable.
  if (c.in_place || std::string(c.flag) == "0") {
    options.runner.insert(options.runner.end(), {"-P", target.string()});
  }
  if (c.in_place) options.runner.insert(options.runner.end(), {"-u", "nobody"});
  // Many pieces, so that the first is not the last; 15 of them in place, where the whole
  // content is written after the signal. The new file of a replace has no name for -P: its
  // first piece is told by the start of that piece's disk write, which no sanitizer makes.
  const bool pieces = std::string(c.calls) == "write" || std::string(c.calls) == "sync_file_range";
  const std::string section = !pieces ? "KLEIN" : c.in_place ? "MITTEL" : "TAG";
  RunResult r = t.tree.Run({section, "A", "out.dta", c.flag}, options);
  if (c.committed) {
    EXPECT_EQ(r.exit_code, 0) << r.out << ReadFile(log);
    const int rows = section == "TAG" ? kTagRows : section == "MITTEL" ? kMittelRows : kKleinRows;
    EXPECT_EQ(r.out, std::to_string(rows) + " Saetze kopiert in Datei out.dta \n");
    const std::string fresh = Reference(section, "A");
    ExpectContent(ReadFile(target), std::string(c.flag) == "0" ? kOld + fresh : fresh);
    EXPECT_EQ(r.err, "");
  } else {
    EXPECT_EQ(r.exit_code, 128 + SignalNumber(c.signal)) << r.out;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadFile(target), kOld);
    EXPECT_EQ(r.err, expected::kReasonPrefix + c.signal + ": Lauf angehalten; die Zieldatei " +
                         fs::canonical(target).string() + " blieb, wie sie war\n");
  }
  EXPECT_EQ(Names(t.tree.work()), std::vector<std::string>{"out.dta"});
  // The signal came, and after the call.
  const std::string trace = ReadFile(log);
  EXPECT_NE(trace.find(std::string("--- ") + c.signal), std::string::npos) << trace;
}

INSTANTIATE_TEST_SUITE_P(
    DownloadSafetyE2e, StopAfterCommitTest,
    ::testing::Values(
        CommitCase{"TermAfterTheRenameOfAReplace", "1", "rename,renameat,renameat2", "SIGTERM",
                   true},
        CommitCase{"HupAfterTheRenameOfAReplace", "1", "rename,renameat,renameat2", "SIGHUP", true},
        CommitCase{"TermAfterTheSyncOfTheNewFile", "1", "fsync,fdatasync", "SIGTERM", false},
        CommitCase{"TermAfterTheSyncOfAnAppend", "0", "fsync,fdatasync", "SIGTERM", true},
        CommitCase{"IntAfterTheSyncOfAnAppend", "0", "fsync,fdatasync", "SIGINT", true},
        CommitCase{"TermAfterTheFirstPieceOfAReplace", "1", "sync_file_range", "SIGTERM", false},
        CommitCase{"TermAfterTheFirstPieceOfAnAppend", "0", "write", "SIGTERM", false},
        CommitCase{"TermAfterTheLockInPlace", "1", "flock", "SIGTERM", false, true},
        CommitCase{"TermAfterTheReservationInPlace", "1", "fallocate", "SIGTERM", false, true},
        CommitCase{"HupAfterTheReservationInPlace", "1", "fallocate", "SIGHUP", false, true},
        CommitCase{"TermAfterTheFirstPieceInPlace", "1", "write", "SIGTERM", true, true},
        CommitCase{"IntAfterALaterPieceInPlace", "1", "write", "SIGINT", true, true, 10},
        CommitCase{"TermAfterTheCutInPlace", "1", "ftruncate", "SIGTERM", true, true},
        CommitCase{"TermAfterTheSyncInPlace", "1", "fsync,fdatasync", "SIGTERM", true, true}),
    [](const ::testing::TestParamInfo<CommitCase>& info) { return info.param.name; });

}  // namespace
