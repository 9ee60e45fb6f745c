/*
 * Parses date, time and timestamp texts by consuming them from the front of a string_view, each
 * Take helper removing only what it matched. ParseCalendarText tries a date with an optional time
 * after it, or else a time alone, and requires that nothing is left. It then checks the fields for
 * the requested kind and zeroes the half that kind does not keep.
 */
#include "text/calendar_text.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads between `min` and `max` decimal digits at the front of `text`.
bool TakeNumber(std::string_view& text, size_t min, size_t max, int& value) {
  size_t n = 0;
  value = 0;
  while (n < max && n < text.size() && IsDigit(text[n])) value = value * 10 + (text[n++] - '0');
  if (n < min) return false;
  text.remove_prefix(n);
  return true;
}

bool TakeChar(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

bool TakeDate(std::string_view& text, CalendarValue& value) {
  return TakeNumber(text, 4, 4, value.year) && TakeChar(text, '-') &&
         TakeNumber(text, 1, 2, value.month) && TakeChar(text, '-') &&
         TakeNumber(text, 1, 2, value.day);
}

// hh:mm[:ss[.fraction]], then an optional zone; the fraction and the zone are dropped.
bool TakeTime(std::string_view& text, CalendarValue& value) {
  if (!TakeNumber(text, 1, 2, value.hour) || !TakeChar(text, ':') ||
      !TakeNumber(text, 1, 2, value.minute)) {
    return false;
  }
  if (TakeChar(text, ':')) {
    if (!TakeNumber(text, 1, 2, value.second)) return false;
    if (TakeChar(text, '.')) {
      int ignored = 0;
      while (!text.empty() && IsDigit(text.front())) TakeNumber(text, 1, 1, ignored);
    }
  }
  if (TakeChar(text, 'Z')) return true;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    text.remove_prefix(1);
    int zone = 0;
    if (!TakeNumber(text, 2, 2, zone)) return false;
    TakeChar(text, ':');
    // After the zone hour and an optional colon, any remaining text must start with two minute
    // digits; whatever follows is left for the caller's end check.
    if (!text.empty()) return TakeNumber(text, 2, 2, zone);
  }
  return true;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool IsValidDate(const CalendarValue& v) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Checking the month first keeps the kDays index within 0 to 11; 1900 gets 28 February days,
  // 2000 gets 29.
  if (v.year < 1 || v.year > 9999 || v.month < 1 || v.month > 12 || v.day < 1) return false;
  const int days = kDays[v.month - 1] + (v.month == 2 && IsLeapYear(v.year) ? 1 : 0);
  return v.day <= days;
}

bool IsValidTime(const CalendarValue& v) {
  return v.hour <= 23 && v.minute <= 59 && v.second <= 59;
}

}  // namespace

std::optional<CalendarValue> ParseCalendarText(std::string_view text, CalendarKind kind) {
  CalendarValue value;
  bool has_date = false;
  bool has_time = false;
  std::string_view rest = text;
  if (TakeDate(rest, value)) {
    has_date = true;
    if (!rest.empty()) {
      if (!TakeChar(rest, ' ') && !TakeChar(rest, 'T')) return std::nullopt;
      if (!TakeTime(rest, value)) return std::nullopt;
      has_time = true;
    }
  } else {
    // A failed TakeDate may have written fields. For "12:30" it sets year to 12 before finding too
    // few digits, so both the value and the remaining text are reset.
    value = CalendarValue();
    rest = text;
    if (!TakeTime(rest, value)) return std::nullopt;
    has_time = true;
  }
  if (!rest.empty()) return std::nullopt;
  switch (kind) {
    case CalendarKind::kDate:
      // A timestamp text in a date column must still have a valid time before the time is dropped;
      // a date text has all time fields 0.
      if (!has_date || !IsValidDate(value) || !IsValidTime(value)) return std::nullopt;
      value.hour = value.minute = value.second = 0;
      return value;
    case CalendarKind::kTime:
      if (!has_time || !IsValidTime(value) || (has_date && !IsValidDate(value))) {
        return std::nullopt;
      }
      value.year = value.month = value.day = 0;
      return value;
    case CalendarKind::kTimestamp:
      if (!has_date || !IsValidDate(value) || !IsValidTime(value)) return std::nullopt;
      return value;
  }
  return std::nullopt;
}
