// Ordering of the row lines: the whole line under the collation of the user's locale, letter
// case ignored, accents, quotes and commas counting. Sorting moves lines, never their bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "lines/line_collator.h"
#include "lines/row_line_store.h"
#include "lines/sorted_run.h"
#include "unit/lines/german_locale_test.h"
#include "unit/unit_test_support.h"

namespace {

using unit::GermanLocaleTest;
using unit::ScopedLocale;
using unit::Sign;

// As a run sorts them: with `while_adding`, full runs are sorted on a second thread while
// lines are still being added.
std::vector<std::string> Sorted(const std::vector<std::string>& lines, bool while_adding = false) {
  RowLineStore store;
  if (while_adding) store.StartSorting(CollationSettings::FromProcessLocale());
  for (const std::string& line : lines) EXPECT_TRUE(store.Add(line).ok());
  if (!while_adding) store.StartSorting(CollationSettings::FromProcessLocale());
  EXPECT_TRUE(store.Sort().ok());
  std::vector<std::string> result;
  EXPECT_TRUE(store
                  .ForEachLine([&](std::string_view line) {
                    result.emplace_back(line);
                    return true;
                  })
                  .ok());
  return result;
}

std::vector<std::string> AsMultiset(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The two lines differ, in either order, whichever comes first.
constexpr int kDiffer = 2;

struct CompareCase {
  std::string a;
  std::string b;
  int sign;
};

TEST_F(GermanLocaleTest, CompareIgnoresCaseOnly) {
  LineCollator collator(CollationSettings::FromProcessLocale());
  const std::vector<CompareCase> cases = {
      {"abc", "ABC", 0},
      {"\xC3\x84"
       "b",
       "b", -1},                            // Äb: Ä sorts with A
      {"\xC3\x84pfel", "Birne", -1},        // Äpfel before Birne
      {"Apfel", "\xC3\x84pfel", -1},        // the accent counts after the letters
      {"\xC3\x84pfel", "Zebra", -1},        // not after Z
      {"\xC3\xA4pfel", "\xC3\x84PFEL", 0},  // äpfel / ÄPFEL: case only
      {"\"a\",\"b\"", "\"ab\"", kDiffer},   // quotes and commas take part
      {"\"a\",\"b\"", "\"a\"\"b\"", kDiffer},
      {"a,b", "ab", kDiffer},
      {"", "a", -1},
      {"a", "ab", -1},
  };
  for (const CompareCase& c : cases) {
    int sign = Sign(collator.Compare(c.a, c.b));
    if (c.sign == kDiffer) {
      EXPECT_NE(sign, 0) << c.a << " / " << c.b;
      EXPECT_EQ(Sign(collator.Compare(c.b, c.a)), -sign) << c.a << " / " << c.b;
    } else {
      EXPECT_EQ(sign, c.sign) << c.a << " / " << c.b;
    }
  }
}

TEST_F(GermanLocaleTest, SortsLinguisticallyAndKeepsEveryLine) {
  const std::string ae = "\xC3\x84";  // Ä
  const std::vector<std::string> input = {
      "\"Birne\",\"2\"", "\"apfel\",\"1\"", "\"" + ae + "pfel\",\"3\"", "\"APFEL\",\"1\"",
      "\"Zebra\",\"9\"", "\"apfel\",\"1\"", "\"" + ae + "hre\",\"4\"",  "\"ahorn\",\"5\"",
  };
  const std::vector<std::string> sorted = Sorted(input);
  ASSERT_EQ(sorted.size(), input.size());
  EXPECT_EQ(AsMultiset(sorted), AsMultiset(input));
  EXPECT_EQ(sorted[0], "\"ahorn\",\"5\"");
  EXPECT_EQ(sorted[1], "\"" + ae + "hre\",\"4\"");
  // Lines that differ in case only stand together, in any order.
  EXPECT_EQ(AsMultiset({sorted[2], sorted[3], sorted[4]}),
            AsMultiset({"\"apfel\",\"1\"", "\"APFEL\",\"1\"", "\"apfel\",\"1\""}));
  EXPECT_EQ(sorted[5], "\"" + ae + "pfel\",\"3\"");
  EXPECT_EQ(sorted[6], "\"Birne\",\"2\"");
  EXPECT_EQ(sorted[7], "\"Zebra\",\"9\"");
}

TEST_F(GermanLocaleTest, ShortLists) {
  EXPECT_EQ(Sorted({}), std::vector<std::string>{});
  EXPECT_EQ(Sorted({"\"z\",\"\xFF\""}), std::vector<std::string>{"\"z\",\"\xFF\""});
  EXPECT_EQ(Sorted({"\"b\"", "\"A\""}), (std::vector<std::string>{"\"A\"", "\"b\""}));
}

// Enough lines for several runs, sorted apart, some while lines still come, and merged.
TEST_F(GermanLocaleTest, ManyLinesEndInCollationOrderWithTheirBytes) {
  std::mt19937 random(12345);
  const std::vector<std::string> pieces = {
      "a", "A", "b",        "\xC3\xA4", "\xC3\x84",          "\"", ",", " ",
      "1", "z", "\xC3\x9F", "\xFF",     std::string(1, '\0')};
  std::vector<std::string> input;
  for (size_t i = 0; i < 3 * SortedRun::kSize + 12345; ++i) {
    std::string line;
    for (int n = static_cast<int>(random() % 6); n > 0; --n) {
      line += pieces[random() % pieces.size()];
    }
    input.push_back(line);
  }
  LineCollator collator(CollationSettings::FromProcessLocale());
  for (bool while_adding : {false, true}) {
    const std::vector<std::string> sorted = Sorted(input, while_adding);
    EXPECT_EQ(AsMultiset(sorted), AsMultiset(input));
    size_t out_of_order = 0;
    for (size_t i = 1; i < sorted.size(); ++i) {
      if (collator.Compare(sorted[i - 1], sorted[i]) > 0) ++out_of_order;
    }
    EXPECT_EQ(out_of_order, 0u) << "sorted while adding: " << while_adding;
  }
}

TEST(Latin1SortTest, SingleByteLinesSortByTheirCharactersAndKeepTheirBytes) {
  ScopedLocale locale("de_DE");
  if (!locale.ok()) GTEST_SKIP() << "locale de_DE is not installed";
  LineCollator collator(CollationSettings::FromProcessLocale());
  EXPECT_EQ(collator.Compare("\xC4pfel", "\xE4PFEL"), 0);
  EXPECT_LT(collator.Compare("Apfe", "\xC4pfel"), 0);
  const std::vector<std::string> input = {"Birne", "\xC4pfel", "zz", "Apfe", "\xE4PFEL", "\xDF"};
  const std::vector<std::string> sorted = Sorted(input);
  ASSERT_EQ(sorted.size(), input.size());
  EXPECT_EQ(AsMultiset(sorted), AsMultiset(input));
  EXPECT_EQ(sorted[0], "Apfe");
  EXPECT_EQ(AsMultiset({sorted[1], sorted[2]}), AsMultiset({"\xC4pfel", "\xE4PFEL"}));
  EXPECT_EQ(sorted[3], "Birne");
  // ß sorts as "ss", before z.
  EXPECT_EQ(sorted[4], "\xDF");
  EXPECT_EQ(sorted[5], "zz");
}

// Under the C locale the character set is ASCII, which reads as UTF-8: bytes beyond ASCII
// are collated as the UTF-8 characters they form, and lines that differ in them differ. Were
// they decoded as ASCII instead, every such byte would become one substitute character.
TEST(CLocaleSortTest, BytesBeyondAsciiCollateAsUtf8) {
  ScopedLocale locale("C");
  const CollationSettings settings = CollationSettings::FromProcessLocale();
  EXPECT_EQ(settings.codeset, "");
  LineCollator collator(settings);
  EXPECT_LT(collator.Compare("\xC3\xA4", "\xC3\xB6"), 0);  // ä before ö
  EXPECT_LT(collator.Compare("a", "\xC3\xA4"), 0);
  EXPECT_EQ(collator.Compare("\xC3\xA4", "\xC3\x84"), 0);  // ä, Ä: case only
}

}  // namespace
