// The drivers' texts of dates and times: which are valid values, and what they hold.

#include "text/calendar_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Checks ParseCalendarText, which takes a driver's date, time or timestamp text plus the column
// kind. It gives the six fields from year to second, or no value when the text is not a real
// calendar value for that kind. The Date, Time and Stamp helpers fill unused fields with zero, so
// a date expects a midnight time and a time expects a zero date. Valid cases compare all six
// fields one by one; invalid cases only check that nothing came back.
struct CalendarCase {
  const char* text;
  CalendarKind kind;
  std::optional<CalendarValue> expected;
};

constexpr CalendarKind kDate = CalendarKind::kDate;
constexpr CalendarKind kTime = CalendarKind::kTime;
constexpr CalendarKind kTimestamp = CalendarKind::kTimestamp;

std::optional<CalendarValue> Date(int y, int m, int d) { return CalendarValue{y, m, d, 0, 0, 0}; }
std::optional<CalendarValue> Time(int h, int m, int s) { return CalendarValue{0, 0, 0, h, m, s}; }
std::optional<CalendarValue> Stamp(int y, int mo, int d, int h, int mi, int s) {
  return CalendarValue{y, mo, d, h, mi, s};
}

TEST(CalendarTextTest, ValidTextsAndTheirValues) {
  // Single-digit month and day are accepted, and T may separate date from time. Fractional seconds
  // and a zone suffix such as Z, +02, +02:00 or -0530 are dropped without changing any field.
  // 2000-02-29 is valid because 2000 is divisible by 400.
  const std::vector<CalendarCase> cases = {
      {"2004-08-23", kDate, Date(2004, 8, 23)},
      {"0001-01-01", kDate, Date(1, 1, 1)},
      {"9999-12-31", kDate, Date(9999, 12, 31)},
      {"2004-8-3", kDate, Date(2004, 8, 3)},
      {"2004-02-29", kDate, Date(2004, 2, 29)},
      {"2000-02-29", kDate, Date(2000, 2, 29)},
      // A date column takes the date of a timestamp text.
      {"2004-08-23 10:00:00", kDate, Date(2004, 8, 23)},
      {"07:05:09", kTime, Time(7, 5, 9)},
      {"12:34", kTime, Time(12, 34, 0)},
      {"12:34:56.789", kTime, Time(12, 34, 56)},
      {"23:59:59", kTime, Time(23, 59, 59)},
      {"2004-08-23 12:34:56", kTime, Time(12, 34, 56)},
      {"2004-08-23 12:34:56", kTimestamp, Stamp(2004, 8, 23, 12, 34, 56)},
      {"2004-08-23T12:34:56", kTimestamp, Stamp(2004, 8, 23, 12, 34, 56)},
      {"2004-08-23 12:34:56.5", kTimestamp, Stamp(2004, 8, 23, 12, 34, 56)},
      {"2004-08-23 12:34:56Z", kTimestamp, Stamp(2004, 8, 23, 12, 34, 56)},
      {"2004-08-23 12:34:56+02", kTimestamp, Stamp(2004, 8, 23, 12, 34, 56)},
      {"2004-08-23 12:34:56+02:00", kTimestamp, Stamp(2004, 8, 23, 12, 34, 56)},
      {"2004-08-23 12:34:56-0530", kTimestamp, Stamp(2004, 8, 23, 12, 34, 56)},
      // A timestamp column takes a date text as midnight.
      {"2004-08-23", kTimestamp, Stamp(2004, 8, 23, 0, 0, 0)},
  };
  for (const CalendarCase& c : cases) {
    std::optional<CalendarValue> got = ParseCalendarText(c.text, c.kind);
    // ASSERT ends the test at the first missing value, before the field checks read an empty
    // optional.
    ASSERT_TRUE(got.has_value()) << c.text;
    EXPECT_EQ(got->year, c.expected->year) << c.text;
    EXPECT_EQ(got->month, c.expected->month) << c.text;
    EXPECT_EQ(got->day, c.expected->day) << c.text;
    EXPECT_EQ(got->hour, c.expected->hour) << c.text;
    EXPECT_EQ(got->minute, c.expected->minute) << c.text;
    EXPECT_EQ(got->second, c.expected->second) << c.text;
  }
}

// The stand-ins that drivers give for values beyond the C structs, and texts that are no
// date at all.
TEST(CalendarTextTest, TextsThatAreNoValidValue) {
  // Month and day must be at least 1, hours below 24, minutes and seconds below 60, and the year
  // at most four digits. 1900-02-29 fails because 1900 is divisible by 100 but not by 400. A time
  // alone is neither a date nor a timestamp, and a date alone is no time. Any extra character
  // before or after, even one blank, rejects the text, as does a one-digit offset such as +2.
  const std::vector<CalendarCase> cases = {
      {"0000-00-00", kDate, {}},
      {"1000-00-00", kDate, {}},
      {"2004-00-00", kDate, {}},
      {"2004-08-00", kDate, {}},
      {"2004-13-01", kDate, {}},
      {"2004-02-30", kDate, {}},
      {"1900-02-29", kDate, {}},
      {"10000-01-01", kDate, {}},
      {"0000-00-00 00:00:00", kTimestamp, {}},
      {"9999-01-01 00:00:00 BC", kTimestamp, {}},
      {"2004-08-23 24:00:00", kTimestamp, {}},
      {"2004-08-23 12:60:00", kTimestamp, {}},
      {"2004-08-23 12:34:60", kTimestamp, {}},
      {"838:59:59", kTime, {}},
      {"-838:59:59", kTime, {}},
      {"-00:00:01", kTime, {}},
      {"24:00:00", kTime, {}},
      {"12", kTime, {}},
      {"12:34:", kTime, {}},
      {"2004-08-23", kTime, {}},
      {"12:34:56", kDate, {}},
      {"12:34:56", kTimestamp, {}},
      {"infinity", kDate, {}},
      {"-infinity", kTimestamp, {}},
      {"2453240.5", kDate, {}},
      {"2004/08/23", kDate, {}},
      {"20040823", kDate, {}},
      {"2004-08-23 ", kDate, {}},
      {" 2004-08-23", kDate, {}},
      {"2004-08-23x", kDate, {}},
      {"2004-08-23 12:34:56+2", kTimestamp, {}},
      {"", kDate, {}},
  };
  for (const CalendarCase& c : cases) {
    EXPECT_FALSE(ParseCalendarText(c.text, c.kind).has_value()) << c.text;
  }
}

}  // namespace
