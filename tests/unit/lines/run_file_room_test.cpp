// The open-file limit and the run files: when they are merged on the way, when the sort
// must give up, and that a store under a low limit hands on the same lines in the same
// order as one without it.

#include "lines/run_file_room.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "lines/line_collator.h"
#include "lines/row_line_store.h"
#include "unit/unit_test_support.h"

namespace {

using unit::ScopedLocale;
using unit::TempDir;

TEST(RunFileRoomTest, LimitLessTheOpenDescriptorsAndTheReserve) {
  EXPECT_EQ(RunFileRoom(1024, 10), 1024 - 10 - kDescriptorReserve);
  EXPECT_EQ(RunFileRoom(24, 6), 24 - 6 - kDescriptorReserve);
  EXPECT_EQ(RunFileRoom(10 + kDescriptorReserve, 10), 0u);
  EXPECT_EQ(RunFileRoom(5, 10), 0u);
  EXPECT_GE(RunFileRoom(UINT64_MAX, 3), kMaxRunFiles);
}

struct PlanCase {
  size_t held;
  size_t room;
  bool merge;  // the held files are merged into one now
  bool more;   // another run file may be made beside them
};

TEST(RunFileRoomTest, MergesWhileTheRoomStillTakesTheMergesFile) {
  const PlanCase cases[] = {
      // A single file is never merged; a merge needs its new file's descriptor beside the
      // held ones; it comes one short of the last chance.
      {1, 3, false, true},      {2, 3, true, true},      {2, 2, false, false},
      {1, 2, false, true},      {3, 10, false, true},    {7, 10, false, true},
      {8, 10, true, true},      {9, 10, true, true},     {10, 10, false, false},
      {11, 10, false, false},   {0, 0, false, false},    {0, 1, false, true},
      {255, 1000, false, true}, {256, 1000, true, true}, {256, 257, true, true},
  };
  for (const PlanCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.held) + " held, room " + std::to_string(c.room));
    EXPECT_EQ(MergeRunFilesNow(c.held, c.room), c.merge);
    EXPECT_EQ(RoomForRunFile(c.held, c.room), c.more);
  }
}

size_t OpenNow() {
  DIR* fds = opendir("/proc/self/fd");
  size_t count = 0;
  while (const dirent* entry = readdir(fds)) count += entry->d_name[0] != '.';
  closedir(fds);
  return count - 1;
}

// The soft limit lowered for the life of the object.
class ScopedFileLimit {
 public:
  explicit ScopedFileLimit(rlim_t soft) {
    getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = soft;
    ok_ = setrlimit(RLIMIT_NOFILE, &lowered) == 0;
  }
  ~ScopedFileLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }
  bool ok() const { return ok_; }

 private:
  rlimit saved_{};
  bool ok_ = false;
};

// 10,000 lines of 408 bytes, a spill every 1,300 or so and eight in all: the numbers twice,
// first with small letters, then with capitals, which compare equal.
IoStatus Store(const std::string& spill, std::vector<std::string>& out) {
  const std::string small(400, 'x');
  const std::string capitals(400, 'X');
  constexpr size_t kNumbers = 5000;
  char number[24];
  RowLineStore store;
  store.StartSorting(CollationSettings::FromProcessLocale(), SortMemory{uint64_t{1} << 20, spill});
  for (size_t i = 0; i < 2 * kNumbers; ++i) {
    std::snprintf(number, sizeof number, "%08zu", (i * 7919) % kNumbers);
    if (IoStatus added = store.Add(number + (i < kNumbers ? small : capitals)); !added.ok()) {
      return added;
    }
  }
  if (IoStatus sorted = store.Sort(); !sorted.ok()) return sorted;
  return store.ForEachLine([&](std::string_view line) {
    out.emplace_back(line);
    return true;
  });
}

class LimitTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!locale_.ok()) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
  }
  ScopedLocale locale_{"de_DE.UTF-8"};
};

// Room for four run files: they are merged into one at every second spill, in many passes,
// and the lines come out as without the limit.
TEST_F(LimitTest, MergesInPassesUnderALowLimitWithTheSameOutput) {
  TempDir spill;
  std::vector<std::string> unlimited;
  ASSERT_TRUE(Store(spill.path().string(), unlimited).ok());
  std::vector<std::string> limited;
  {
    ScopedFileLimit limit(OpenNow() + kDescriptorReserve + 4);
    ASSERT_TRUE(limit.ok());
    IoStatus stored = Store(spill.path().string(), limited);
    ASSERT_TRUE(stored.ok()) << stored.error();
  }
  ASSERT_EQ(limited.size(), unlimited.size());
  EXPECT_TRUE(limited == unlimited);
  EXPECT_TRUE(std::filesystem::is_empty(spill.path()));
}

// Room for two: the third run file cannot be made, nor the two be merged.
TEST_F(LimitTest, TooLowALimitIsAFailureOfItsOwn) {
  TempDir spill;
  std::vector<std::string> lines;
  IoStatus stored;
  {
    ScopedFileLimit limit(OpenNow() + kDescriptorReserve + 2);
    ASSERT_TRUE(limit.ok());
    stored = Store(spill.path().string(), lines);
  }
  ASSERT_FALSE(stored.ok());
  EXPECT_EQ(stored.error(), EMFILE);
  EXPECT_EQ(stored.path(), spill.path().string());
  EXPECT_TRUE(lines.empty());
}

}  // namespace
