// Values that arrive as the driver's text are written in the form of their own class: a
// whole number as it stands, floating point in the general form, in a logical column a
// number as Wahr or Falsch, a date or time in the locale's form, anything else as it came.

#include "text/driver_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "unit/unit_test_support.h"

namespace {

struct TextCase {
  FieldKind kind;
  std::string text;      // the driver's text
  std::string expected;  // under de_DE.UTF-8
};

class DriverTextTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!locale_.ok()) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
  }
  std::string Form(FieldKind kind, const std::string& text) {
    std::string out;
    return std::string(FormDriverText(kind, text, forms_, out));
  }
  unit::ScopedLocale locale_{"de_DE.UTF-8"};
  ValueText forms_;
};

constexpr FieldKind kInteger = FieldKind::kInteger;
constexpr FieldKind kDouble = FieldKind::kDouble;
constexpr FieldKind kDecimal = FieldKind::kDecimal;
constexpr FieldKind kBit = FieldKind::kBit;
constexpr FieldKind kDate = FieldKind::kDate;
constexpr FieldKind kTime = FieldKind::kTime;
constexpr FieldKind kTimestamp = FieldKind::kTimestamp;
constexpr FieldKind kText = FieldKind::kText;
constexpr FieldKind kBinary = FieldKind::kBinary;

TEST_F(DriverTextTest, EachValueInTheFormOfItsOwnClass) {
  const std::vector<TextCase> cases = {
      // Whole numbers stay as they are, in any numeric, date or time column.
      {kInteger, "-42", "-42"},
      {kInteger, "0", "0"},
      {kInteger, "9007199254740993", "9007199254740993"},
      {kInteger, "-9223372036854775808", "-9223372036854775808"},
      {kInteger, "18446744073709551615", "18446744073709551615"},
      {kDouble, "9007199254740993", "9007199254740993"},
      {kDate, "20040823", "20040823"},
      // Floating point in the general form, whatever the column was declared to hold.
      {kInteger, "1.5", "1,5"},
      {kInteger, "1.84467440737096e+19", "1,84467440737096e+19"},
      {kDouble, "25884.9", "25884,9"},
      {kDouble, "100000.0", "100000"},
      {kDouble, "1.0e+20", "1e+20"},
      {kDouble, "0.333333333333333", "0,333333333333333"},
      {kDouble, "1.23456789012346e+17", "1,23456789012346e+17"},
      {kDouble, "1.0e-05", "1e-05"},
      {kDouble, "-0.0", "-0"},
      {kDouble, "Inf", "inf"},
      {kDouble, "-Inf", "-inf"},
      {kDate, "1.5", "1,5"},
      {kTime, "0.5", "0,5"},
      // Anything else is a text or raw bytes, written as it came.
      {kInteger, "abc", "abc"},
      {kInteger, "12abc", "12abc"},
      {kInteger, "", ""},
      {kInteger, "007", "007"},
      {kInteger, "18446744073709551616", "18446744073709551616"},
      {kInteger, "-9223372036854775809", "-9223372036854775809"},
      {kInteger, "-0", "-0"},
      {kInteger, "+5", "+5"},
      {kInteger, " 12", " 12"},
      {kDouble, "1e5x", "1e5x"},
      {kDouble, "xyz", "xyz"},
      {kDouble, "NaN", "NaN"},
      {kDouble, "inf", "inf"},
      {kDouble, "Infinity", "Infinity"},
      {kDouble, "0x10", "0x10"},
      {kDouble, std::string("A\0B", 3), std::string("A\0B", 3)},
      // Logical columns: numbers as Wahr or Falsch, texts as they are.
      {kBit, "1", "Wahr"},
      {kBit, "0", "Falsch"},
      {kBit, "-1", "Wahr"},
      {kBit, "2", "Wahr"},
      {kBit, "0.0", "Falsch"},
      {kBit, "-0.0", "Falsch"},
      {kBit, "0.5", "Wahr"},
      {kBit, "abc", "abc"},
      {kBit, "true", "true"},
      {kBit, "", ""},
      // Dates and times in the locale's form, other texts as they are.
      {kDate, "2004-08-23", "23.08.2004"},
      {kDate, "2004-08-23 10:00:00", "23.08.2004"},
      {kDate, "2004/08/23", "2004/08/23"},
      {kDate, "bald", "bald"},
      {kTime, "07:05:09", "07:05:09"},
      {kTime, "838:59:59", "838:59:59"},
      {kTimestamp, "2004-08-23 12:34:56.789", "23.08.2004 12:34:56"},
      {kTimestamp, "2004-08-23", "23.08.2004"},
      {kTimestamp, "9999-01-01 00:00:00 BC", "9999-01-01 00:00:00 BC"},
      // Character and binary columns: always as they came.
      {kText, "1.5", "1.5"},
      {kText, "0.50", "0.50"},
      {kText, "2004-08-23", "2004-08-23"},
      {kBinary, "1.5", "1.5"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(Form(c.kind, c.text), c.expected) << static_cast<int>(c.kind) << " " << c.text;
  }
}

// An exact decimal is always a value in the floating-point form, never a whole number of
// more than 15 digits, and the drivers' names of its special values give the C forms.
TEST_F(DriverTextTest, ExactDecimals) {
  const std::vector<TextCase> cases = {
      {kDecimal, "25884.90", "25884,9"},
      {kDecimal, "1234567.00", "1234567"},
      {kDecimal, "-0.50", "-0,5"},
      {kDecimal, "0.00", "0"},
      {kDecimal, "9007199254740993", "9,00719925474099e+15"},
      {kDecimal, "123456789012345.67", "123456789012346"},
      {kDecimal, "0.0000001", "1e-07"},
      {kDecimal, "123456789012345678901234567890.123456789", "1,23456789012346e+29"},
      {kDecimal, "NaN", "nan"},
      {kDecimal, "Infinity", "inf"},
      {kDecimal, "-Infinity", "-inf"},
      {kDecimal, "keine Zahl", "keine Zahl"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(Form(c.kind, c.text), c.expected) << c.text;
}

// A SQLite value whose class comes beside it is written in the form of that class, whatever
// its text looks like; a date or time column gives its texts of dates and times the locale's
// form, a logical column its numbers as logical values.
TEST_F(DriverTextTest, StoredValueInTheFormOfTheClassBesideIt) {
  constexpr FieldKind kAnyClass = FieldKind::kAnyClass;
  const struct {
    StoredClass stored;
    FieldKind kind;
    std::string text;      // the driver's text
    std::string expected;  // under de_DE.UTF-8
  } kCases[] = {
      {StoredClass::kReal, kAnyClass, "2.5", "2,5"},
      {StoredClass::kReal, kAnyClass, "1e+300", "1e+300"},
      {StoredClass::kReal, kAnyClass, "Inf", "inf"},
      {StoredClass::kInteger, kAnyClass, "-7", "-7"},
      {StoredClass::kText, kAnyClass, "1.50", "1.50"},
      {StoredClass::kText, kAnyClass, "X'41'", "X'41'"},
      {StoredClass::kBlob, kAnyClass, "X'4100FF'", std::string("A\0\xFF", 3)},
      {StoredClass::kNull, kAnyClass, "", ""},
      {StoredClass::kText, kDate, "2004-08-23", "23.08.2004"},
      {StoredClass::kText, kDate, "1.50", "1.50"},
      {StoredClass::kText, kDate, "bald", "bald"},
      {StoredClass::kReal, kDate, "1.5", "1,5"},
      {StoredClass::kInteger, kDate, "20040823", "20040823"},
      {StoredClass::kText, kTimestamp, "2004-08-23 12:34:56", "23.08.2004 12:34:56"},
      {StoredClass::kText, kTime, "12:34:56", "12:34:56"},
      {StoredClass::kBlob, kDate, "X'41'", "A"},
      {StoredClass::kInteger, kBit, "1", "Wahr"},
      {StoredClass::kInteger, kBit, "0", "Falsch"},
      {StoredClass::kReal, kBit, "0.5", "Wahr"},
      {StoredClass::kText, kBit, "1", "1"},
      {StoredClass::kText, kBit, "true", "true"},
  };
  for (const auto& c : kCases) {
    std::string out;
    EXPECT_EQ(FormStoredValue(c.stored, c.kind, c.text, forms_, out), c.expected)
        << c.text << " in kind " << static_cast<int>(c.kind);
  }
}

// The formatted text of one value leaves no trace in the next.
TEST_F(DriverTextTest, OneBufferForManyValues) {
  std::string out;
  EXPECT_EQ(FormDriverText(kDouble, "1.5", forms_, out), "1,5");
  EXPECT_EQ(FormDriverText(kBit, "0", forms_, out), "Falsch");
  EXPECT_EQ(FormDriverText(kInteger, "7", forms_, out), "7");
  EXPECT_EQ(FormDriverText(kDate, "2004-08-23", forms_, out), "23.08.2004");
}

TEST(DriverTextCLocale, PointAsDecimalSeparator) {
  unit::ScopedLocale locale("C");
  ValueText forms;
  std::string out;
  EXPECT_EQ(FormDriverText(kInteger, "1.5", forms, out), "1.5");
  EXPECT_EQ(FormDriverText(kDecimal, "25884.90", forms, out), "25884.9");
  EXPECT_EQ(FormDriverText(kDecimal, "123456789012345.67", forms, out), "123456789012346");
}

}  // namespace
