// The download file writer in-process: the record sizes that the in-place path reserves,
// a stop requested in the middle of the write, and the lock against other runs (held here
// by the test through a descriptor of its own).

#include "download/download_file_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "directory_names.h"
#include "download/row_line_sort.h"
#include "unit_test_support.h"

namespace {

using unit::TempDir;
using unit::WriteBytes;
namespace fs = std::filesystem;

class Lines final : public LineSource {
 public:
  explicit Lines(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  bool ForEachLine(const std::function<bool(std::string_view line)>& sink) override {
    for (const std::string& line : lines_) {
      if (!sink(line)) return false;
    }
    return true;
  }
  uint64_t RecordBytes() const override {
    uint64_t bytes = 0;
    for (const std::string& line : lines_) bytes += RecordSize(line);
    return bytes;
  }

 private:
  std::vector<std::string> lines_;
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

// The in-place path reserves RecordBytes before it writes: it must be the file's length.
TEST(RecordSizeTest, RecordBytesAreTheLengthOfTheWrittenFile) {
  struct Case {
    std::string line;
    uint64_t size;
  };
  const std::vector<Case> cases{{"", 2}, {"abc", 5}, {"a\nb", 6}, {"\n\n", 6}, {"a\r\nb", 7}};
  RowLineStore store;
  std::vector<std::string> lines;
  uint64_t total = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(RecordSize(c.line), c.size) << c.line;
    store.Add(c.line);
    lines.push_back(c.line);
    total += c.size;
  }
  EXPECT_EQ(store.RecordBytes(), total);
  TempDir dir;
  Lines source(lines);
  Control control;
  ASSERT_EQ(WriteDownloadFile((dir / "out.dta").string(), WriteMode::kReplace, source, control),
            WriteResult::kWritten);
  EXPECT_EQ(fs::file_size(dir / "out.dta"), total);
}

struct StopCase {
  const char* name;
  WriteMode mode;
  bool exists;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class StopTest : public testing::TestWithParam<StopCase> {};

// Stopped between two pieces, the writer leaves the target as it found it, and nothing else.
TEST_P(StopTest, StopBetweenPiecesLeavesTheTargetAsItWas) {
  const StopCase& c = GetParam();
  TempDir dir;
  const fs::path target = dir / "out.dta";
  if (c.exists) WriteBytes(target, kOld);
  Lines lines(ManyLines());
  Control control;
  control.stop_at = 3;  // the open, the first piece, then stop before the second
  EXPECT_EQ(WriteDownloadFile(target.string(), c.mode, lines, control), WriteResult::kStopped);
  EXPECT_EQ(control.asked, 3);
  EXPECT_EQ(fs::exists(target), c.exists);
  if (c.exists) {
    EXPECT_EQ(ReadAll(target), kOld);
  }
  EXPECT_EQ(Names(dir.path()).size(), c.exists ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(DownloadFileWriter, StopTest,
                         testing::Values(StopCase{"ReplaceExisting", WriteMode::kReplace, true},
                                         StopCase{"ReplaceMissing", WriteMode::kReplace, false},
                                         StopCase{"AppendExisting", WriteMode::kAppend, true},
                                         StopCase{"AppendMissing", WriteMode::kAppend, false}),
                         [](const testing::TestParamInfo<StopCase>& info) {
                           return info.param.name;
                         });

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
  EXPECT_EQ(WriteDownloadFile(target_.string(), GetParam(), lines_, control_),
            WriteResult::kWritten);
  EXPECT_EQ(control_.waits, 1);
  EXPECT_EQ(ReadAll(target_), Records());
  EXPECT_EQ(Names(dir_.path()), std::vector<std::string>{"out.dta"});
}

TEST_P(LockTest, StopWhileWaitingTouchesNothing) {
  control_.on_wait = [this] { control_.stop_at = 1; };
  EXPECT_EQ(WriteDownloadFile(target_.string(), GetParam(), lines_, control_),
            WriteResult::kStopped);
  EXPECT_EQ(control_.waits, 1);
  EXPECT_EQ(ReadAll(target_), kOld);
  EXPECT_EQ(Names(dir_.path()), std::vector<std::string>{"out.dta"});
}

// A wait that the run gives up is a failed write that leaves the target as it was.
TEST_P(LockTest, GivenUpWaitFailsAndTouchesNothing) {
  control_.give_up_at = 3;
  EXPECT_EQ(WriteDownloadFile(target_.string(), GetParam(), lines_, control_),
            WriteResult::kFailed);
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
  EXPECT_EQ(WriteDownloadFile(target_.string(), GetParam(), lines_, control_),
            WriteResult::kWritten);
  EXPECT_EQ(ReadAll(target_), Records());
  EXPECT_EQ(Names(dir_.path()), std::vector<std::string>{"out.dta"});
}

INSTANTIATE_TEST_SUITE_P(DownloadFileWriter, LockTest,
                         testing::Values(WriteMode::kAppend, WriteMode::kReplace),
                         [](const testing::TestParamInfo<WriteMode>& info) {
                           return info.param == WriteMode::kAppend ? "Append" : "Replace";
                         });

}  // namespace
