// The sort's memory setting: a size in bytes or with a 1024-based unit, at least 1 MiB.

#include "app/sort_setting.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {

// Each case pairs a text with the expected parse, where nullopt means rejected; limits sit on both
// sides of 1 MiB and of 2^64, e.g. 17179869183G is (2^34 − 1)·2^30 = 2^64 − 2^30 bytes and fits,
// while 17179869184G is 2^34·2^30 = 2^64 and overflows.
TEST(SortMemoryTest, ParsesSizes) {
  const struct {
    const char* text;
    std::optional<uint64_t> bytes;
  } cases[] = {
      {"1048576", uint64_t{1} << 20},
      {"1048577", (uint64_t{1} << 20) + 1},
      {"1024K", uint64_t{1} << 20},
      {"1024k", uint64_t{1} << 20},
      {"64M", uint64_t{64} << 20},
      {"64m", uint64_t{64} << 20},
      {"2G", uint64_t{2} << 30},
      {"0064M", uint64_t{64} << 20},
      {"17179869183G", uint64_t{17179869183} << 30},
      {"17179869184G", std::nullopt},  // 2^64 bytes
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", std::nullopt},
      {"1048575", std::nullopt},  // below 1 MiB
      {"1023K", std::nullopt},
      {"0", std::nullopt},
      {"", std::nullopt},
      {"M", std::nullopt},
      {"-64M", std::nullopt},
      {"+64M", std::nullopt},
      {"64MB", std::nullopt},
      {"64 M", std::nullopt},
      {" 64M", std::nullopt},
      {"1.5G", std::nullopt},
      {"2T", std::nullopt},
      {"0x100000", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseSortMemory(c.text), c.bytes) << c.text;
}

// The upper bound is a quarter of physical memory, taken from sysconf page count times page size,
// with one byte of slack.
TEST(SortMemoryTest, DefaultIsAQuarterOfTheMemoryAndAtLeastTheMinimum) {
  const uint64_t memory = DefaultSortMemory();
  EXPECT_GE(memory, kMinSortMemory);
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  EXPECT_LE(memory, static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size) / 4 + 1);
}

TEST(SortMemoryTest, SpillDirectoryIsTmpdirOrTmp) {
  // Copied into a std::string at once, since the pointer that getenv returned may not stay valid
  // once setenv changes TMPDIR.
  const char* saved = std::getenv("TMPDIR");
  const std::string previous = saved != nullptr ? saved : "";
  setenv("TMPDIR", "/var/spool/sort", 1);
  EXPECT_EQ(SpillDirectory(), "/var/spool/sort");
  // An empty TMPDIR falls back to /tmp just as a missing one does.
  setenv("TMPDIR", "", 1);
  EXPECT_EQ(SpillDirectory(), "/tmp");
  unsetenv("TMPDIR");
  EXPECT_EQ(SpillDirectory(), "/tmp");
  // Restored only when it was set before; otherwise the unsetenv above already left the
  // environment as it was.
  if (saved != nullptr) setenv("TMPDIR", previous.c_str(), 1);
}

}  // namespace
