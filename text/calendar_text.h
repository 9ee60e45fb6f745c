#pragma once
// A driver's text of a date, a time of day or a timestamp, taken apart. The drivers give
// these values in the ISO forms YYYY-MM-DD and hh:mm[:ss[.fraction]], a timestamp as the
// two joined by a blank or a 'T', possibly with a zone ('Z', +hh, +hh:mm) that is ignored
// as the drivers' own typed conversions ignore it. A value is valid when it names a real
// day of the years 1 to 9999 and a time from 00:00:00 to 23:59:59.

#include <optional>
#include <string_view>

struct CalendarValue {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

enum class CalendarKind { kDate, kTime, kTimestamp };

// The value of `text` for a column of `kind`, or nothing when the text is not in one of the
// forms or is no valid value. A date column takes the date of a timestamp text, a time
// column its time, and a timestamp column a date text as midnight.
std::optional<CalendarValue> ParseCalendarText(std::string_view text, CalendarKind kind);

