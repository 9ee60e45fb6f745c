// Placeholder substitution: every exact occurrence, scanned left to right over the original
// statement, with each single quote of the value doubled; inserted text is never scanned.

#include "query/placeholder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One table row: count is what ReplacePlaceholder must return, and name, through the lambda at the
// end of the instantiation, becomes the test's suffix, so each name must be unique and made only
// of letters, digits and underscores.
struct PlaceholderCase {
  std::string name;
  std::string statement;
  std::string value;
  std::string expected;
  int count;
};

class ReplacePlaceholderTest : public testing::TestWithParam<PlaceholderCase> {};

TEST_P(ReplacePlaceholderTest, ReplacesEveryOccurrence) {
  const PlaceholderCase& c = GetParam();
  // ReplacePlaceholder edits its argument in place, and GetParam gives a const reference, so the
  // test works on a copy.
  std::string statement = c.statement;
  // The return value is the number of replacements. For "ShorterPrefixNotAPlaceholder", only
  // "$parm012" holds the full placeholder, so the count is 1 and the trailing 2 stays as "v2".
  EXPECT_EQ(ReplacePlaceholder(statement, "$parm01", c.value), c.count);
  EXPECT_EQ(statement, c.expected);
}

// In "BytesKept" the lengths are given explicitly so that the NUL byte stays in: 1 + 7 + 1 + 1 =
// 10 bytes before replacement and 4 after.
INSTANTIATE_TEST_SUITE_P(
    Parm01, ReplacePlaceholderTest,
    testing::Values(
        PlaceholderCase{"One", "SELECT * FROM T WHERE K = '$parm01'", "TPORT01",
                        "SELECT * FROM T WHERE K = 'TPORT01'", 1},
        PlaceholderCase{"Several", "$parm01,$parm01 x $parm01", "ab", "ab,ab x ab", 3},
        PlaceholderCase{"Adjacent", "$parm01$parm01", "v", "vv", 2},
        PlaceholderCase{"QuotesDoubled", "K = '$parm01'", "O'Neil''s", "K = 'O''Neil''''s'", 1},
        PlaceholderCase{"ValueHoldingThePlaceholderNotScannedAgain", "a $parm01 b", "x$parm01y",
                        "a x$parm01y b", 1},
        PlaceholderCase{"ValueCompletingAPlaceholderNotScanned", "$parm$parm0101", "", "$parm01",
                        1},
        PlaceholderCase{"CapitalsLeftAlone", "K = '$PARM01' OR L = '$Parm01'", "x",
                        "K = '$PARM01' OR L = '$Parm01'", 0},
        PlaceholderCase{"EmptyValueRemoves", "A$parm01B$parm01C", "", "ABC", 2},
        PlaceholderCase{"NoPlaceholderUnchanged", "SELECT 'it''s' FROM T", "x",
                        "SELECT 'it''s' FROM T", 0},
        PlaceholderCase{"ShorterPrefixNotAPlaceholder", "$parm0 $parm1 $parm012", "v",
                        "$parm0 $parm1 v2", 1},
        PlaceholderCase{"EmptyStatement", "", "v", "", 0},
        PlaceholderCase{"OtherPlaceholderUntouched", "$parm02 $parm01", "v", "$parm02 v", 1},
        PlaceholderCase{"BytesKept", std::string("\xC4$parm01\n\0", 10), "\xE4",
                        std::string("\xC4\xE4\n\0", 4), 1}),
    [](const testing::TestParamInfo<PlaceholderCase>& info) { return info.param.name; });

}  // namespace
