// Text forms of column values under the user's locale: numbers without separators and with
// the locale's decimal separator, at most 15 significant digits, "Wahr"/"Falsch", and the
// locale's date and time formats.

#include "query/value_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "unit_test_support.h"

namespace {

using unit::ScopedLocale;

struct DoubleCase {
  double value;
  std::string expected;
};

// Gathers AppendDouble's output in a fresh string, so each case compares the text of its own value
// alone and not anything appended before it.
std::string DoubleText(const ValueText& text, double value) {
  std::string out;
  text.AppendDouble(value, out);
  return out;
}

// The ScopedLocale member is built before SetUp runs, so SetUp only checks whether the switch to
// de_DE.UTF-8 worked. A missing locale skips every test of this fixture instead of failing it, and
// the previous locale comes back when the fixture is destroyed.
class GermanValueTextTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!locale_.ok()) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
  }
  ScopedLocale locale_{"de_DE.UTF-8"};
};

// No separator may appear, however long the number gets. INT64_MIN is one larger in magnitude than
// INT64_MAX, so both ends of the range are checked with all 19 digits.
TEST_F(GermanValueTextTest, Integers) {
  ValueText text;
  const std::vector<std::pair<int64_t, std::string>> cases = {
      {0, "0"},
      {7, "7"},
      {-42, "-42"},
      {1234567, "1234567"},
      {INT64_MIN, "-9223372036854775808"},
      {INT64_MAX, "9223372036854775807"},
  };
  for (const auto& [value, expected] : cases) {
    std::string out;
    text.AppendInteger(value, out);
    EXPECT_EQ(out, expected);
  }
}

// uint64_t{INT64_MAX} + 1 is 9223372036854775808, the first value a signed 64-bit integer cannot
// hold, so this case and UINT64_MAX need the unsigned path.
TEST_F(GermanValueTextTest, UnsignedIntegersBeyondTheSignedRange) {
  ValueText text;
  const std::vector<std::pair<uint64_t, std::string>> cases = {
      {0, "0"},
      {42, "42"},
      {uint64_t{INT64_MAX} + 1, "9223372036854775808"},
      {UINT64_MAX, "18446744073709551615"},
  };
  for (const auto& [value, expected] : cases) {
    std::string out;
    text.AppendUnsigned(value, out);
    EXPECT_EQ(out, expected);
  }
}

// At most 15 significant digits: 0.1 + 0.2 rounds to 0,3, and 1/3 keeps fifteen threes.
// 999999999999999 still fits in fixed form, while 1e15 needs a sixteenth digit and switches to
// exponent form "1e+15".
TEST_F(GermanValueTextTest, DoublesWithFifteenSignificantDigitsAndDecimalComma) {
  ValueText text;
  const std::vector<DoubleCase> cases = {
      {25884.9, "25884,9"},
      {1.5, "1,5"},
      {-2.5, "-2,5"},
      {100.0, "100"},
      {0.0, "0"},
      {0.1, "0,1"},
      {0.1 + 0.2, "0,3"},
      {1.0 / 3.0, "0,333333333333333"},
      {1234567.25, "1234567,25"},
      {999999999999999.0, "999999999999999"},
      {1e15, "1e+15"},
      {1e20, "1e+20"},
      {123456789012345678.0, "1,23456789012346e+17"},
      {1e-10, "1e-10"},
      {-1.5e-7, "-1,5e-07"},
  };
  for (const DoubleCase& c : cases) EXPECT_EQ(DoubleText(text, c.value), c.expected);
}

TEST_F(GermanValueTextTest, Booleans) {
  ValueText text;
  std::string out;
  text.AppendBoolean(true, out);
  EXPECT_EQ(out, "Wahr");
  out.clear();
  text.AppendBoolean(false, out);
  EXPECT_EQ(out, "Falsch");
}

TEST_F(GermanValueTextTest, DatesAndTimes) {
  ValueText text;
  std::string out;
  text.AppendDate(2004, 8, 23, out);
  EXPECT_EQ(out, "23.08.2004");
  out.clear();
  text.AppendTime(12, 34, 56, out);
  EXPECT_EQ(out, "12:34:56");
  out.clear();
  text.AppendTime(0, 0, 0, out);
  EXPECT_EQ(out, "00:00:00");
  out.clear();
  // At exactly midnight AppendDateTime writes the date alone; one second later, as in the last
  // case, the time is written too.
  text.AppendDateTime(2004, 8, 23, 0, 0, 0, out);
  EXPECT_EQ(out, "23.08.2004");
  out.clear();
  text.AppendDateTime(2004, 8, 23, 12, 34, 56, out);
  EXPECT_EQ(out, "23.08.2004 12:34:56");
  out.clear();
  text.AppendDateTime(1999, 1, 2, 0, 0, 1, out);
  EXPECT_EQ(out, "02.01.1999 00:00:01");
}

// Years below 1000 are padded with zeros to four digits, so year 9 becomes "0009".
TEST_F(GermanValueTextTest, YearsWithFourDigits) {
  ValueText text;
  const std::vector<std::pair<int, std::string>> cases = {
      {1, "01.01.0001"}, {9, "01.01.0009"}, {99, "01.01.0099"},
      {999, "01.01.0999"}, {1000, "01.01.1000"}, {9999, "01.01.9999"},
  };
  for (const auto& [year, expected] : cases) {
    std::string out;
    text.AppendDate(year, 1, 1, out);
    EXPECT_EQ(out, expected);
  }
  std::string out;
  text.AppendDateTime(1, 1, 1, 0, 0, 1, out);
  EXPECT_EQ(out, "01.01.0001 00:00:01");
}

// Each Append call adds behind the existing text: "x", then "5", then "0,5" gives "x50,5".
TEST_F(GermanValueTextTest, AppendsBehindWhatIsThere) {
  ValueText text;
  std::string out = "x";
  text.AppendInteger(5, out);
  text.AppendDouble(0.5, out);
  EXPECT_EQ(out, "x50,5");
}

// Under the C locale the decimal separator is a point, and the date here comes out month first
// with a two-digit year, "08/23/04".
TEST(CValueText, PointAndUsDateFormat) {
  ScopedLocale locale("C");
  ValueText text;
  EXPECT_EQ(DoubleText(text, 25884.9), "25884.9");
  EXPECT_EQ(DoubleText(text, 123456789012345678.0), "1.23456789012346e+17");
  std::string out;
  text.AppendDate(2004, 8, 23, out);
  EXPECT_EQ(out, "08/23/04");
  out.clear();
  text.AppendDateTime(2004, 8, 23, 12, 34, 56, out);
  EXPECT_EQ(out, "08/23/04 12:34:56");
}

}  // namespace
