// The store in bounded memory: its spilled and unspilled runs hand on the same lines in the
// same order, also across run files merged on the way, and a spill failure is a value that
// it keeps.

#include "lines/row_line_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "lines/line_collator.h"
#include "unit/lines/german_locale_test.h"
#include "unit/unit_test_support.h"

namespace {

using unit::GermanLocaleTest;
using unit::TempDir;

std::vector<std::string> Stored(const std::vector<std::string>& lines, uint64_t budget,
                                const std::string& spill) {
  RowLineStore store;
  store.StartSorting(CollationSettings::FromProcessLocale(), SortMemory{budget, spill});
  for (const std::string& line : lines) EXPECT_TRUE(store.Add(line).ok());
  EXPECT_EQ(store.Count(), lines.size());
  EXPECT_TRUE(store.Sort().ok());
  std::vector<std::string> out;
  EXPECT_TRUE(store
                  .ForEachLine([&](std::string_view line) {
                    out.emplace_back(line);
                    return true;
                  })
                  .ok());
  return out;
}

// Many lines that compare equal but differ in their bytes: the store keeps them in the
// order they came, whether all lines stay in memory or most go through run files.
TEST_F(GermanLocaleTest, SpilledAndUnspilledStoresAgreeLineForLine) {
  TempDir spill;
  const std::vector<std::string> names = {"apfel",        "APFEL", "Apfel", "\xC3\xA4pfel",
                                          "\xC3\x84PFEL", "birne", "BIRNE"};
  std::vector<std::string> lines;
  for (size_t i = 0; i < 150000; ++i) {
    lines.push_back("\"ID" + std::to_string(100000 + (i * 7919) % 20000) + "\",\"" +
                    names[i % names.size()] + "\"");
  }
  const std::vector<std::string> unbounded =
      Stored(lines, uint64_t{1} << 30, spill.path().string());
  const std::vector<std::string> spilled = Stored(lines, uint64_t{1} << 20, spill.path().string());
  ASSERT_EQ(unbounded.size(), lines.size());
  EXPECT_TRUE(unbounded == spilled);
  // Stable: of the lines that compare equal, the one that came first stands first.
  LineCollator collator(CollationSettings::FromProcessLocale());
  std::vector<std::string> expected = lines;
  std::stable_sort(
      expected.begin(), expected.end(),
      [&](const std::string& a, const std::string& b) { return collator.Compare(a, b) < 0; });
  EXPECT_TRUE(unbounded == expected);
  EXPECT_TRUE(std::filesystem::is_empty(spill.path()));
}

// So many run files that they are merged into one on the way: the order holds across that
// pass too. Every number comes twice, first with its filler in small letters, then in
// capitals, which compare equal. A budget of 256 KiB spills every 320 lines at the most,
// so 100,000 lines make more run files than are merged at once (kMaxRunFiles).
TEST_F(GermanLocaleTest, RunFilesMergedOnTheWayKeepTheOrder) {
  TempDir spill;
  constexpr size_t kNumbers = 50000;
  const std::string small(400, 'x');
  const std::string capitals(400, 'X');
  char number[24];
  RowLineStore store;
  store.StartSorting(CollationSettings::FromProcessLocale(),
                     SortMemory{uint64_t{256} << 10, spill.path().string()});
  for (size_t i = 0; i < 2 * kNumbers; ++i) {
    std::snprintf(number, sizeof number, "%08zu", (i * 7919) % kNumbers);
    ASSERT_TRUE(store.Add(number + (i < kNumbers ? small : capitals)).ok());
  }
  ASSERT_TRUE(store.Sort().ok());
  size_t at = 0;
  bool in_order = true;
  EXPECT_TRUE(store
                  .ForEachLine([&](std::string_view line) {
                    std::snprintf(number, sizeof number, "%08zu", at / 2);
                    in_order = line == number + (at % 2 == 0 ? small : capitals);
                    ++at;
                    return in_order;
                  })
                  .ok());
  EXPECT_TRUE(in_order) << "line " << at - 1;
  EXPECT_EQ(at, 2 * kNumbers);
  EXPECT_TRUE(std::filesystem::is_empty(spill.path()));
}

TEST_F(GermanLocaleTest, SpillFailureComesOutAsAValue) {
  TempDir dir;
  const std::string missing = (dir / "fehlt").string();
  RowLineStore store;
  store.StartSorting(CollationSettings::FromProcessLocale(),
                     SortMemory{uint64_t{1} << 20, missing});
  IoStatus added;
  for (size_t i = 0; i < 100000 && added.ok(); ++i) {
    // Put together without operator+ on a literal, which GCC 12 warns about (-Wrestrict).
    std::string line(1, '"');
    line.append(std::to_string(i)).push_back('"');
    added = store.Add(line);
  }
  if (added.ok()) added = store.Sort();
  ASSERT_FALSE(added.ok());
  EXPECT_EQ(added.path(), missing);
  EXPECT_EQ(added.error(), ENOENT);
  // The store keeps the failure: what comes after fails alike.
  EXPECT_EQ(store.Add("\"x\"").error(), ENOENT);
  EXPECT_EQ(store.ForEachLine([](std::string_view) { return true; }).error(), ENOENT);
}

}  // namespace
