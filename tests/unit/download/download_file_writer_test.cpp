// The download file writer in-process: a stop requested in the middle of the write, lines
// that cannot be read to the end, an undo that fails, the reason of a failure, and the lock
// against other runs (held here by the test through a descriptor of its own).

#include "download/download_file_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "directory_names.h"
#include "unit/unit_test_support.h"

// The calls with which an append is undone, failing with the given errno while it is not 0:
// they take the place of the C library's in this executable, and otherwise make the
// system call themselves.
namespace {
int ftruncate_error = 0;
int unlinkat_error = 0;
}  // namespace

extern "C" int ftruncate(int fd, off_t length) noexcept {
  if (ftruncate_error != 0) {
    errno = ftruncate_error;
    return -1;
  }
  return static_cast<int>(syscall(SYS_ftruncate, fd, length));
}

extern "C" int unlinkat(int directory, const char* name, int flags) noexcept {
  if (unlinkat_error != 0) {
    errno = unlinkat_error;
    return -1;
  }
  return static_cast<int>(syscall(SYS_unlinkat, directory, name, flags));
}

namespace {

using unit::TempDir;
using unit::WriteBytes;
namespace fs = std::filesystem;

// Hands out its lines; with `fail_after`, fails with EIO once it has handed out that many,
// as a store does whose run file cannot be read back.
class Lines final : public LineSource {
 public:
  explicit Lines(std::vector<std::string> lines, size_t fail_after = SIZE_MAX)
      : lines_(std::move(lines)), fail_after_(fail_after) {}
  IoStatus ForEachLine(const std::function<bool(std::string_view line)>& sink) override {
    for (size_t i = 0; i < lines_.size(); ++i) {
      if (i == fail_after_) return IoStatus::PosixError("/tmp/spill", "pread", EIO);
      if (!sink(lines_[i])) break;
    }
    return IoStatus();
  }
  LineTotals Totals() const override {
    LineTotals totals;
    for (const std::string& line : lines_) totals.Add(line);
    return totals;
  }

 private:
  std::vector<std::string> lines_;
  size_t fail_after_;
};

// Answers "stop" from the `stop_at`-th question on (never when 0), and gives a wait up from
// the `give_up_at`-th question on (never when 0); `on_wait` runs when the writer says that
// it waits.
class Control final : public WriteControl {
 public:
  bool StopRequested() const override { return stop_at > 0 && ++asked >= stop_at; }
  void Waiting() override {
    ++waits;
    if (on_wait) on_wait();
  }
  bool KeepWaiting() override { return give_up_at == 0 || ++waited < give_up_at; }

  int stop_at = 0;
  mutable int asked = 0;
  int waits = 0;
  int give_up_at = 0;
  int waited = 0;
  std::function<void()> on_wait;
};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// About 3 MiB of records: three pieces of the write and a rest.
std::vector<std::string> ManyLines() {
  return std::vector<std::string>(30000, std::string(100, 'z'));
}

const std::string kOld = "\"alt\"\r\n";

struct TargetCase {
  const char* name;
  WriteMode mode;
  bool exists;
};

void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

// A write that does not go through, with the target there before or not: it leaves the
// target as it found it, and nothing else.
class UndoTest : public testing::TestWithParam<TargetCase> {
 protected:
  UndoTest() : target_(dir_ / "out.dta") {
    if (GetParam().exists) WriteBytes(target_, kOld);
  }
  void ExpectTargetAsItWas() const {
    EXPECT_EQ(fs::exists(target_), GetParam().exists);
    if (GetParam().exists) {
      EXPECT_EQ(ReadAll(target_), kOld);
    }
    EXPECT_EQ(Names(dir_.path()).size(), GetParam().exists ? 1u : 0u);
  }

  TempDir dir_;
  fs::path target_;
  Control control_;
};

TEST_P(UndoTest, StopBetweenPiecesLeavesTheTargetAsItWas) {
  Lines lines(ManyLines());
  control_.stop_at = 3;  // the open, the first piece, then stop before the second
  EXPECT_EQ(WriteDownloadFile(target_.string(), GetParam().mode, lines, control_).outcome,
            WriteOutcome::kStopped);
  EXPECT_EQ(control_.asked, 3);
  ExpectTargetAsItWas();
}

// Lines that cannot be read to the end, after three pieces have been written; the reason
// is the source's.
TEST_P(UndoTest, LinesThatFailMidwayLeaveTheTargetAsItWas) {
  const std::vector<std::string> many = ManyLines();
  Lines lines(many, many.size() - 10);
  const WriteResult result = WriteDownloadFile(target_.string(), GetParam().mode, lines, control_);
  EXPECT_EQ(result.outcome, WriteOutcome::kLinesFailed);
  EXPECT_EQ(result.failure.path(), "/tmp/spill");
  EXPECT_EQ(result.failure.error(), EIO);
  ExpectTargetAsItWas();
}

INSTANTIATE_TEST_SUITE_P(DownloadFileWriter, UndoTest,
                         testing::Values(TargetCase{"ReplaceExisting", WriteMode::kReplace, true},
                                         TargetCase{"ReplaceMissing", WriteMode::kReplace, false},
                                         TargetCase{"AppendExisting", WriteMode::kAppend, true},
                                         TargetCase{"AppendMissing", WriteMode::kAppend, false}),
                         [](const testing::TestParamInfo<TargetCase>& info) {
                           return info.param.name;
                         });

// An append that cannot take its records off again does not leave the target as it was:
// it fails with the reason of the undo, also when it was stopped.
struct FailedUndoCase {
  const char* name;
  bool exists;
  bool stop;          // stopped between the pieces, else lines that fail midway
  int* failing_call;  // the call of the undo that fails: ftruncate_error or unlinkat_error
  const char* call;
  std::string left;  // what the target holds afterwards, at its start
  bool records_left;  // whether records of the append follow
};

void PrintTo(const FailedUndoCase& c, std::ostream* os) { *os << c.name; }

class FailedUndoTest : public testing::TestWithParam<FailedUndoCase> {
 protected:
  ~FailedUndoTest() override { ftruncate_error = unlinkat_error = 0; }
};

TEST_P(FailedUndoTest, AppendFailsWithTheReasonOfTheUndo) {
  const FailedUndoCase& c = GetParam();
  TempDir dir;
  const fs::path target = dir / "out.dta";
  if (c.exists) WriteBytes(target, kOld);
  const std::vector<std::string> many = ManyLines();
  Lines lines(many, c.stop ? SIZE_MAX : many.size() - 10);
  Control control;
  if (c.stop) control.stop_at = 3;
  *c.failing_call = EIO;
  const WriteResult result = WriteDownloadFile(target.string(), WriteMode::kAppend, lines, control);
  ftruncate_error = unlinkat_error = 0;
  EXPECT_EQ(result.outcome, WriteOutcome::kFailed);
  EXPECT_EQ(result.failure.path(), target.string());
  EXPECT_STREQ(result.failure.operation(), c.call);
  EXPECT_EQ(result.failure.error(), EIO);
  const std::string content = ReadAll(target);
  EXPECT_EQ(content.substr(0, c.left.size()), c.left);
  EXPECT_EQ(content.size() > c.left.size(), c.records_left);
}

INSTANTIATE_TEST_SUITE_P(
    DownloadFileWriter, FailedUndoTest,
    testing::Values(
        FailedUndoCase{"StoppedNotCutBack", true, true, &ftruncate_error, "ftruncate", kOld, true},
        FailedUndoCase{"FailedNotCutBack", true, false, &ftruncate_error, "ftruncate", kOld, true},
        // A created target that cannot be removed is cut back to nothing.
        FailedUndoCase{"CreatedNotRemoved", false, false, &unlinkat_error, "unlinkat", "", false}),
    [](const testing::TestParamInfo<FailedUndoCase>& info) { return info.param.name; });

class LockTest : public testing::TestWithParam<WriteMode> {
 protected:
  LockTest() : target_(dir_ / "out.dta") {
    WriteBytes(target_, kOld);
    holder_ = open(target_.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(flock(holder_, LOCK_EX), 0);
  }
  ~LockTest() override { Release(); }
  void Release() {
    if (holder_ >= 0) close(holder_);
    holder_ = -1;
  }
  std::string Records() const {
    return GetParam() == WriteMode::kAppend ? kOld + "\"a\"\r\n" : "\"a\"\r\n";
  }

  TempDir dir_;
  fs::path target_;
  int holder_ = -1;
  Lines lines_{{"\"a\""}};
  Control control_;
};

TEST_P(LockTest, WaitsWhileAnotherHoldsTheTarget) {
  control_.on_wait = [this] { Release(); };
  EXPECT_EQ(WriteDownloadFile(target_.string(), GetParam(), lines_, control_).outcome,
            WriteOutcome::kWritten);
  EXPECT_EQ(control_.waits, 1);
  EXPECT_EQ(ReadAll(target_), Records());
  EXPECT_EQ(Names(dir_.path()), std::vector<std::string>{"out.dta"});
}

TEST_P(LockTest, StopWhileWaitingTouchesNothing) {
  control_.on_wait = [this] { control_.stop_at = 1; };
  EXPECT_EQ(WriteDownloadFile(target_.string(), GetParam(), lines_, control_).outcome,
            WriteOutcome::kStopped);
  EXPECT_EQ(control_.waits, 1);
  EXPECT_EQ(ReadAll(target_), kOld);
  EXPECT_EQ(Names(dir_.path()), std::vector<std::string>{"out.dta"});
}

// A wait that the run gives up is a failed write that leaves the target as it was.
TEST_P(LockTest, GivenUpWaitFailsAndTouchesNothing) {
  control_.give_up_at = 3;
  EXPECT_EQ(WriteDownloadFile(target_.string(), GetParam(), lines_, control_).outcome,
            WriteOutcome::kFailed);
  EXPECT_EQ(control_.waits, 1);
  EXPECT_EQ(control_.waited, 3);
  EXPECT_EQ(ReadAll(target_), kOld);
  EXPECT_EQ(Names(dir_.path()), std::vector<std::string>{"out.dta"});
}

// While the writer waited, the holder renamed a new file over the name: the writer writes
// the file that the name now names, not the one it first opened.
TEST_P(LockTest, FileRenamedOverTheNameWhileWaitingIsTheOneWritten) {
  control_.on_wait = [this] {
    WriteBytes(dir_ / "neu", kOld);
    fs::rename(dir_ / "neu", target_);
    Release();
  };
  EXPECT_EQ(WriteDownloadFile(target_.string(), GetParam(), lines_, control_).outcome,
            WriteOutcome::kWritten);
  EXPECT_EQ(ReadAll(target_), Records());
  EXPECT_EQ(Names(dir_.path()), std::vector<std::string>{"out.dta"});
}

INSTANTIATE_TEST_SUITE_P(DownloadFileWriter, LockTest,
                         testing::Values(WriteMode::kAppend, WriteMode::kReplace),
                         [](const testing::TestParamInfo<WriteMode>& info) {
                           return info.param == WriteMode::kAppend ? "Append" : "Replace";
                         });

// A failure says which call failed on which file or directory, and why: a missing
// directory is named as the directory in both modes, whose calls differ (appending opens
// the target, replacing makes the new file in the directory).
TEST(DownloadFileWriter, FailureNamesTheFileTheCallAndTheError) {
  TempDir dir;
  const std::string missing_directory = (dir / "fehlt").string();
  const std::string target = missing_directory + "/out.dta";
  // The directory part of the name is walked before anything is opened: either mode names
  // the directory that cannot be reached.
  for (const WriteMode mode : {WriteMode::kAppend, WriteMode::kReplace}) {
    Lines lines({"\"a\""});
    Control control;
    const WriteResult result = WriteDownloadFile(target, mode, lines, control);
    EXPECT_EQ(result.outcome, WriteOutcome::kFailed);
    EXPECT_EQ(result.failure.path(), missing_directory);
    EXPECT_TRUE(result.failure.directory());
    EXPECT_STREQ(result.failure.operation(), "open");
    EXPECT_EQ(result.failure.error(), ENOENT);
  }
}

}  // namespace
