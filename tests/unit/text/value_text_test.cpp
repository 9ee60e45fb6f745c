// Text forms of column values under the user's locale: numbers without separators and with
// the locale's decimal separator, at most 15 significant digits, "Wahr"/"Falsch", and the
// locale's date and time formats.

#include "text/value_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "unit/unit_test_support.h"

namespace {

using unit::ScopedLocale;

struct DoubleCase {
  double value;
  std::string expected;
};

std::string DoubleText(const ValueText& text, double value) {
  std::string out;
  text.AppendDouble(value, out);
  return out;
}

class GermanValueTextTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!locale_.ok()) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
  }
  ScopedLocale locale_{"de_DE.UTF-8"};
};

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

// Single precision keeps the digits of its own value, not those of its widened double.
TEST_F(GermanValueTextTest, SinglesWithTheShortestDigitsOfTheirOwnValue) {
  ValueText text;
  const std::vector<std::pair<float, std::string>> cases = {
      {0.1f, "0,1"},
      {1.1f, "1,1"},
      {2.5f, "2,5"},
      {-0.1f, "-0,1"},
      {16777216.0f, "16777216"},
      {1e10f, "10000000000"},
      {1e15f, "1e+15"},
      {3.4028235e38f, "3,4028235e+38"},
      {1.17549435e-38f, "1,1754944e-38"},
      {1e-5f, "1e-05"},
      {0.0f, "0"},
      {-0.0f, "-0"},
      {std::numeric_limits<float>::infinity(), "inf"},
      {-std::numeric_limits<float>::infinity(), "-inf"},
      {std::numeric_limits<float>::quiet_NaN(), "nan"},
  };
  for (const auto& [value, expected] : cases) {
    std::string out;
    text.AppendSingle(value, out);
    EXPECT_EQ(out, expected) << value;
  }
}

// Every single-precision value reads back from its text as itself.
TEST(SingleText, ReadsBackAsTheSameSingle) {
  ScopedLocale locale("C");
  ValueText text;
  std::mt19937 random(20);
  for (int i = 0; i < 200000; ++i) {
    const uint32_t bits = static_cast<uint32_t>(random());
    float value;
    std::memcpy(&value, &bits, sizeof value);
    if (!std::isfinite(value)) continue;
    std::string out;
    text.AppendSingle(value, out);
    float back = 0;
    const auto [end, error] = std::from_chars(out.data(), out.data() + out.size(), back);
    ASSERT_TRUE(error == std::errc() && end == out.data() + out.size()) << out;
    ASSERT_EQ(back, value) << out;
  }
}

// A decimal text taken straight from its digits gives exactly what its value as a double
// gives, and it is taken so whenever it has at most 15 significant digits and no exponent.
TEST_F(GermanValueTextTest, DecimalTextsAsTheirDoubleWouldBe) {
  ValueText text;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"25884.90", "25884,9"},
      {"1234567.00", "1234567"},
      {"-0.50", "-0,5"},
      {"0.00", "0"},
      {"-0.00", "-0"},
      {"007.50", "7,5"},
      {"999999999999999", "999999999999999"},
      {"0.0001", "0,0001"},
      {"0.000123456789012345", "0,000123456789012345"},
      {"12345678901234.5", "12345678901234,5"},
      {"0", "0"},
  };
  for (const auto& [decimal, expected] : cases) {
    std::string out;
    EXPECT_TRUE(text.AppendDecimalText(decimal, out)) << decimal;
    EXPECT_EQ(out, expected) << decimal;
  }
  // Beyond 15 digits, below 0.0001, with exponent, or no plain decimal: not taken.
  for (const std::string decimal :
       {"1234567890123456", "123456789012345.67", "0.00001", "1e5", "1.5e+20", ".5", "-", "", "1,5",
        "+1", "NaN", "Infinity", " 1", "1 "}) {
    std::string out = "x";
    EXPECT_FALSE(text.AppendDecimalText(decimal, out)) << decimal;
    EXPECT_EQ(out, "x") << decimal;
  }
}

TEST(DecimalText, SameAsTheDoubleOfRandomDecimals) {
  ScopedLocale locale("C");
  ValueText text;
  std::mt19937 random(15);
  int taken = 0;
  for (int i = 0; i < 200000; ++i) {
    std::string decimal = random() % 2 ? "-" : "";
    const int integer_digits = static_cast<int>(random() % 18);
    const int fraction_digits = static_cast<int>(random() % 20);
    for (int d = 0; d < integer_digits; ++d)
      decimal.push_back(static_cast<char>('0' + random() % 10));
    if (integer_digits == 0) decimal.push_back('0');
    if (fraction_digits > 0) {
      decimal.push_back('.');
      // Runs of zeros are where the digits that carry no value hide.
      for (int d = 0; d < fraction_digits; ++d) {
        decimal.push_back(random() % 3 ? '0' : static_cast<char>('0' + random() % 10));
      }
    }
    std::string direct;
    if (!text.AppendDecimalText(decimal, direct)) continue;
    ++taken;
    double value = 0;
    std::from_chars(decimal.data(), decimal.data() + decimal.size(), value);
    std::string through_double;
    text.AppendDouble(value, through_double);
    ASSERT_EQ(direct, through_double) << decimal;
  }
  EXPECT_GT(taken, 50000);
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
  text.AppendDateTime(2004, 8, 23, 0, 0, 0, out);
  EXPECT_EQ(out, "23.08.2004");
  out.clear();
  text.AppendDateTime(2004, 8, 23, 12, 34, 56, out);
  EXPECT_EQ(out, "23.08.2004 12:34:56");
  out.clear();
  text.AppendDateTime(1999, 1, 2, 0, 0, 1, out);
  EXPECT_EQ(out, "02.01.1999 00:00:01");
}

TEST_F(GermanValueTextTest, YearsWithFourDigits) {
  ValueText text;
  const std::vector<std::pair<int, std::string>> cases = {
      {1, "01.01.0001"},   {9, "01.01.0009"},    {99, "01.01.0099"},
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

TEST_F(GermanValueTextTest, AppendsBehindWhatIsThere) {
  ValueText text;
  std::string out = "x";
  text.AppendBoolean(true, out);
  text.AppendDouble(0.5, out);
  EXPECT_EQ(out, "xWahr0,5");
}

TEST(CValueText, PointAndUsDateFormatWithFourDigitYears) {
  ScopedLocale locale("C");
  ValueText text;
  EXPECT_EQ(DoubleText(text, 25884.9), "25884.9");
  EXPECT_EQ(DoubleText(text, 123456789012345678.0), "1.23456789012346e+17");
  std::string out;
  text.AppendDate(2004, 8, 23, out);
  EXPECT_EQ(out, "08/23/2004");
  out.clear();
  text.AppendDateTime(2004, 8, 23, 12, 34, 56, out);
  EXPECT_EQ(out, "08/23/2004 12:34:56");
}

struct LocaleDateCase {
  const char* locale;
  std::string date;       // 2038-01-19
  std::string timestamp;  // 0001-02-03 04:05:06
};

// The short dates of the locales as the system defines them: %y becomes four digits, in the
// locale's own order and separators; the Thai era year is the locale's own.
TEST(LocaleValueText, ShortDatesOfTheLocalesWithFourDigitYears) {
  const std::vector<LocaleDateCase> cases = {
      {"C", "01/19/2038", "02/03/0001 04:05:06"},
      {"POSIX", "01/19/2038", "02/03/0001 04:05:06"},
      {"en_GB.UTF-8", "19/01/2038", "03/02/0001 04:05:06"},
      {"nl_NL.UTF-8", "19-01-2038", "03-02-0001 04:05:06"},
      {"de_DE.UTF-8", "19.01.2038", "03.02.0001 04:05:06"},
      {"de_DE", "19.01.2038", "03.02.0001 04:05:06"},
      {"th_TH.UTF-8", "19/01/2581", "03/02/544 04:05:06"},
  };
  for (const LocaleDateCase& c : cases) {
    ScopedLocale locale(c.locale);
    if (!locale.ok()) {
      ADD_FAILURE() << "locale " << c.locale << " is not installed (tools/setup.sh)";
      continue;
    }
    ValueText text;
    std::string out;
    text.AppendDate(2038, 1, 19, out);
    EXPECT_EQ(out, c.date) << c.locale;
    out.clear();
    text.AppendDateTime(1, 2, 3, 4, 5, 6, out);
    EXPECT_EQ(out, c.timestamp) << c.locale;
  }
}

struct FormatCase {
  const char* format;
  int year, month, day, hour, minute, second;
  std::string expected;
};

// Date and time formats of the kinds that locales use, under the C locale's names: every
// year conversion gives four digits, every other conversion the form strftime gives it.
TEST(FormatValueText, EveryYearConversionHasFourDigitsAndTheRestStaysStrftimes) {
  ScopedLocale locale("C");
  const std::vector<FormatCase> cases = {
      {"%m/%d/%y", 1, 2, 3, 0, 0, 0, "02/03/0001"},
      {"%m/%d/%y", 999, 12, 31, 0, 0, 0, "12/31/0999"},
      {"%m/%d/%y", 1901, 1, 1, 0, 0, 0, "01/01/1901"},
      {"%m/%d/%y", 2001, 1, 1, 0, 0, 0, "01/01/2001"},
      {"%m/%d/%y", 9999, 12, 31, 0, 0, 0, "12/31/9999"},
      {"%d.%m.%Y", 1, 1, 1, 0, 0, 0, "01.01.0001"},
      // Flags on the year, as in "%-d/%-m/%y", do not shorten it.
      {"%-d/%-m/%y", 2038, 1, 5, 0, 0, 0, "5/1/2038"},
      {"%y/%-m/%-d", 7, 11, 9, 0, 0, 0, "0007/11/9"},
      {"%-y|%_y|%5Y", 2038, 1, 5, 0, 0, 0, "2038|2038|2038"},
      {"%e.%m.%Y", 2038, 1, 5, 0, 0, 0, " 5.01.2038"},
      {"%-e.%m.%Y", 2038, 1, 15, 0, 0, 0, "15.01.2038"},
      // The combined forms of glibc, with the year in four digits.
      {"%D", 1, 2, 3, 0, 0, 0, "02/03/0001"},
      {"%F", 1, 2, 3, 0, 0, 0, "0001-02-03"},
      // Names of months and weekdays; 0001-01-01 of the proleptic calendar was a Monday.
      {"%A %d %b %Y", 2038, 1, 19, 0, 0, 0, "Tuesday 19 Jan 2038"},
      {"%a %d %B %Y", 1, 1, 1, 0, 0, 0, "Mon 01 January 0001"},
      {"%a %F", 2000, 2, 29, 0, 0, 0, "Tue 2000-02-29"},
      {"%j %F", 2004, 12, 31, 0, 0, 0, "366 2004-12-31"},
      // Era forms are the locale's own; the C locale has none. Without alternative digits
      // %Oy is %y, and so has four digits too.
      {"%d/%m/%Ey", 2038, 1, 19, 0, 0, 0, "19/01/38"},
      {"%Oy/%Om/%Od", 2038, 1, 19, 0, 0, 0, "2038/01/19"},
      {"%d%%%m %q", 2038, 1, 19, 0, 0, 0, "19%01 %q"},
      {"%d.%m.%Y %", 2038, 1, 19, 0, 0, 0, "19.01.2038 %"},
  };
  for (const FormatCase& c : cases) {
    ValueText text(c.format, "%T");
    std::string out;
    text.AppendDate(c.year, c.month, c.day, out);
    EXPECT_EQ(out, c.expected) << c.format;
  }
}

// fa_IR's short date is %Oy/%Om/%Od in Persian digits: its year has four of them, the
// century and the year each in the locale's two-digit form; a century written before the
// year (%OC%Oy, as my_MM writes it) is not written twice.
TEST(FormatValueText, YearsInTheLocalesOwnDigitsHaveFourOfThem) {
  ScopedLocale locale("fa_IR.UTF-8");
  ASSERT_TRUE(locale.ok()) << "tools/setup.sh installs fa_IR";
  const auto persian = [](const std::string& digits) {
    std::string text;
    for (char c : digits) {
      if (c < '0' || c > '9') {
        text.push_back(c);
        continue;
      }
      text += "\xDB";
      text.push_back(static_cast<char>(0xB0 + (c - '0')));
    }
    return text;
  };
  const std::vector<FormatCase> cases = {
      {"%Oy/%Om/%Od", 1, 1, 1, 0, 0, 0, persian("0001/01/01")},
      {"%Oy/%Om/%Od", 1901, 1, 1, 0, 0, 0, persian("1901/01/01")},
      {"%Oy/%Om/%Od", 2001, 1, 1, 0, 0, 0, persian("2001/01/01")},
      {"%Oy/%Om/%Od", 2038, 1, 19, 0, 0, 0, persian("2038/01/19")},
      {"%OC%Oy %Od", 2038, 1, 19, 0, 0, 0, persian("2038 19")},
      {"%d.%m.%Y", 2038, 1, 19, 0, 0, 0, "19.01.2038"},
  };
  for (const FormatCase& c : cases) {
    ValueText text(c.format, "%T");
    std::string out;
    text.AppendDate(c.year, c.month, c.day, out);
    EXPECT_EQ(out, c.expected) << c.format << " " << c.year;
  }
}

TEST(FormatValueText, TimesInTheLocalesFormsOfTheClock) {
  ScopedLocale locale("C");
  const std::vector<FormatCase> cases = {
      {"%T", 0, 0, 0, 3, 14, 7, "03:14:07"},
      {"%H:%M:%S", 0, 0, 0, 23, 59, 59, "23:59:59"},
      {"%I:%M:%S %p", 0, 0, 0, 15, 4, 5, "03:04:05 PM"},
      {"%r", 0, 0, 0, 0, 4, 5, "12:04:05 AM"},
      {"%l:%M:%S %p", 0, 0, 0, 9, 4, 5, " 9:04:05 AM"},
      {"%-H.%M", 0, 0, 0, 9, 4, 5, "9.04"},
  };
  for (const FormatCase& c : cases) {
    ValueText text("%F", c.format);
    std::string out;
    text.AppendTime(c.hour, c.minute, c.second, out);
    EXPECT_EQ(out, c.expected) << c.format;
    out.clear();
    text.AppendDateTime(2038, 1, 19, c.hour, c.minute, c.second, out);
    EXPECT_EQ(out, "2038-01-19 " + c.expected) << c.format;
  }
}

}  // namespace
