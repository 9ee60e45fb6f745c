#include "text/value_text.h"

#include <langinfo.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <ctime>
#include <cwchar>

namespace {

void AppendDigits(int value, int width, std::string& out) {
  char buffer[16];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value < 0 ? -value : value);
  if (value < 0) out.push_back('-');
  for (int pad = width - static_cast<int>(end - buffer); pad > 0; --pad) out.push_back('0');
  out.append(buffer, end);
}

// Days since 1970-01-01 of a day of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int year, int month, int day) {
  const int64_t y = year - (month <= 2 ? 1 : 0);
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t year_of_era = y - era * 400;
  const int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

bool IsFlag(char c) { return c == '-' || c == '_' || c == '0' || c == '^' || c == '#'; }

// The locale's forms of the numbers 0 to 99, each with two digits: a locale that writes the
// numbers below 10 with one digit (or_IN) gets its zero before them. Empty when the locale
// has fewer.
std::vector<std::string> TwoDigitAltDigits() {
  std::vector<std::string> forms;
  const char* list = nl_langinfo(ALT_DIGITS);
  // glibc gives the entries one after another, each ended by a NUL.
  for (const char* p = list; *p != '\0' && forms.size() < 100; p += forms.back().size() + 1) {
    forms.emplace_back(p);
  }
  if (forms.size() < 100) return {};
  const auto characters = [](const std::string& text) {
    std::mbstate_t state{};
    size_t count = 0;
    for (size_t at = 0; at < text.size(); ++count) {
      const size_t length = std::mbrlen(text.data() + at, text.size() - at, &state);
      if (length == 0 || length > text.size() - at) return text.size();
      at += length;
    }
    return count;
  };
  std::string zero = forms[0];
  if (characters(zero) == 2) {
    std::mbstate_t state{};
    const size_t first = std::mbrlen(zero.data(), zero.size(), &state);
    if (first > 0 && first <= zero.size()) zero.resize(first);
  }
  for (size_t n = 0; n < 10; ++n) {
    if (characters(forms[n]) == 1) forms[n] = zero + forms[n];
  }
  return forms;
}

template <typename Whole>
void AppendWhole(Whole value, std::string& out) {
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, end);
}

}  // namespace

ValueText::ValueText() : ValueText(nl_langinfo(D_FMT), nl_langinfo(T_FMT)) {}

ValueText::ValueText(const char* date_format, const char* time_format)
    : decimal_point_(nl_langinfo(RADIXCHAR)),
      date_format_(Compile(date_format)),
      time_format_(Compile(time_format)) {
  if (decimal_point_.empty()) decimal_point_.push_back('.');
}

ValueText::Format ValueText::Compile(const char* pattern) {
  Format format;
  std::string literal;
  auto add = [&format, &literal](Piece::Kind kind, int width = 2, std::string text = {}) {
    if (!literal.empty()) format.pieces.push_back({Piece::kLiteral, 0, std::move(literal)});
    literal.clear();
    if (kind == Piece::kStrftime) format.uses_strftime = true;
    format.pieces.push_back({kind, width, std::move(text)});
  };
  auto add_number = [&add](char conversion, int digits) {
    switch (conversion) {
      case 'd': add(Piece::kDay, digits); return true;
      case 'e': digits == 2 ? add(Piece::kDayBlank) : add(Piece::kDay, digits); return true;
      case 'm': add(Piece::kMonth, digits); return true;
      case 'H': add(Piece::kHour, digits); return true;
      case 'M': add(Piece::kMinute, digits); return true;
      case 'S': add(Piece::kSecond, digits); return true;
      default: return false;
    }
  };
  auto add_combined = [&add, &literal](char conversion) {
    switch (conversion) {
      case '%': literal.push_back('%'); return true;
      case 'D':  // %m/%d/%y
        add(Piece::kMonth);
        literal.push_back('/');
        add(Piece::kDay);
        literal.push_back('/');
        add(Piece::kYear, 4);
        return true;
      case 'F':  // %Y-%m-%d
        add(Piece::kYear, 4);
        literal.push_back('-');
        add(Piece::kMonth);
        literal.push_back('-');
        add(Piece::kDay);
        return true;
      case 'T':  // %H:%M:%S
        add(Piece::kHour);
        literal.push_back(':');
        add(Piece::kMinute);
        literal.push_back(':');
        add(Piece::kSecond);
        return true;
      default: return false;
    }
  };
  for (const char* p = pattern; *p != '\0'; ++p) {
    if (*p != '%') {
      literal.push_back(*p);
      continue;
    }
    // A conversion: '%', flags, a width, an E or O modifier, a letter.
    const char* start = p++;
    bool flags = false;
    bool only_minus = true;
    for (; IsFlag(*p); ++p) {
      flags = true;
      only_minus = only_minus && *p == '-';
    }
    bool width = false;
    for (; *p >= '0' && *p <= '9'; ++p) width = true;
    const bool modifier = *p == 'E' || *p == 'O';
    if (modifier) ++p;
    const char conversion = *p;
    if (conversion == '\0') {
      add(Piece::kStrftime, 0, std::string(start));
      break;
    }
    const std::string conversion_text(start, p + 1);
    if (!modifier && (conversion == 'y' || conversion == 'Y')) {
      add(Piece::kYear, 4);
      continue;
    }
    // The year in the locale's digits, unless its century stands right before it (%OC%Oy).
    if (*(p - 1) == 'O' && conversion == 'y' && !flags && !width) {
      const bool after_century = literal.empty() && !format.pieces.empty() &&
                                 format.pieces.back().kind == Piece::kStrftime &&
                                 format.pieces.back().text == "%OC";
      if (!after_century) {
        if (format.alt_digits.empty()) format.alt_digits = TwoDigitAltDigits();
        // Without alternative digits %Oy is %y.
        add(format.alt_digits.empty() ? Piece::kYear : Piece::kAltYear, 4);
        continue;
      }
    }
    // Numbers also without padding (%-d) as glibc writes them, and the combined forms of
    // date and time; other flags, widths, modifiers and conversions are strftime's.
    if (!modifier && !width && (!flags || only_minus) && add_number(conversion, flags ? 1 : 2))
      continue;
    if (!modifier && !width && !flags && add_combined(conversion)) continue;
    add(Piece::kStrftime, 0, conversion_text);
  }
  if (!literal.empty()) format.pieces.push_back({Piece::kLiteral, 0, std::move(literal)});
  return format;
}

void ValueText::Append(const Format& format, int year, int month, int day, int hour, int minute,
                       int second, std::string& out) {
  std::tm tm{};
  if (format.uses_strftime) {
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // Names of weekdays (%a, %A) and the day of the year (%j) need these too.
    const int64_t days = DaysFromCivil(year, month, day);
    tm.tm_wday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    tm.tm_yday = static_cast<int>(days - DaysFromCivil(year, 1, 1));
  }
  for (const Piece& piece : format.pieces) {
    switch (piece.kind) {
      case Piece::kLiteral: out.append(piece.text); break;
      case Piece::kStrftime: {
        char buffer[256];
        const size_t n = std::strftime(buffer, sizeof buffer, piece.text.c_str(), &tm);
        out.append(buffer, n);
        break;
      }
      case Piece::kYear: AppendDigits(year, piece.width, out); break;
      case Piece::kAltYear:
        out.append(format.alt_digits[static_cast<size_t>(year / 100 % 100)]);
        out.append(format.alt_digits[static_cast<size_t>(year % 100)]);
        break;
      case Piece::kMonth: AppendDigits(month, piece.width, out); break;
      case Piece::kDay: AppendDigits(day, piece.width, out); break;
      case Piece::kDayBlank:
        if (day < 10) out.push_back(' ');
        AppendDigits(day, 1, out);
        break;
      case Piece::kHour: AppendDigits(hour, piece.width, out); break;
      case Piece::kMinute: AppendDigits(minute, piece.width, out); break;
      case Piece::kSecond: AppendDigits(second, piece.width, out); break;
    }
  }
}

void ValueText::AppendInteger(int64_t value, std::string& out) const { AppendWhole(value, out); }

void ValueText::AppendUnsigned(uint64_t value, std::string& out) const { AppendWhole(value, out); }

void ValueText::AppendDouble(double value, std::string& out) const {
  char buffer[64];
  // The shortest form of at most 15 significant digits, as "%.15g" gives it.
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  for (char* p = buffer; p != end; ++p) {
    if (*p == '.') {
      out.append(decimal_point_);
    } else {
      out.push_back(*p);
    }
  }
}

void ValueText::AppendSingle(float value, std::string& out) const {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  double shortest = value;
  std::from_chars(buffer, end, shortest);
  AppendDouble(shortest, out);
}

// Up to 15 significant digits every decimal survives the way through a double and back
// (DBL_DIG), so its general form is its own digits without the zeros that carry no value.
bool ValueText::AppendDecimalText(std::string_view text, std::string& out) const {
  const auto digits_from = [&text](size_t at) {
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    return at;
  };
  const bool negative = !text.empty() && text.front() == '-';
  const size_t integer_begin = negative ? 1 : 0;
  const size_t integer_end = digits_from(integer_begin);
  if (integer_end == integer_begin) return false;
  size_t fraction_begin = integer_end;
  size_t fraction_end = integer_end;
  if (integer_end < text.size() && text[integer_end] == '.') {
    fraction_begin = integer_end + 1;
    fraction_end = digits_from(fraction_begin);
  }
  if (fraction_end != text.size()) return false;
  std::string_view integer = text.substr(integer_begin, integer_end - integer_begin);
  integer.remove_prefix(std::min(integer.find_first_not_of('0'), integer.size()));
  std::string_view fraction = text.substr(fraction_begin, fraction_end - fraction_begin);
  fraction = fraction.substr(0, fraction.find_last_not_of('0') + 1);
  if (integer.empty()) {
    // Below one, the general form has no exponent from 0.0001 on.
    const size_t zeros = std::min(fraction.find_first_not_of('0'), fraction.size());
    if (zeros > 3 || fraction.size() - zeros > 15) return false;
  } else if (integer.size() + fraction.size() > 15) {
    return false;
  }
  if (negative) out.push_back('-');
  if (integer.empty()) {
    out.push_back('0');
  } else {
    out.append(integer);
  }
  if (!fraction.empty()) out.append(decimal_point_).append(fraction);
  return true;
}

void ValueText::AppendBoolean(bool value, std::string& out) const {
  out.append(value ? "Wahr" : "Falsch");
}

void ValueText::AppendDate(int year, int month, int day, std::string& out) const {
  Append(date_format_, year, month, day, 0, 0, 0, out);
}

void ValueText::AppendTime(int hour, int minute, int second, std::string& out) const {
  Append(time_format_, 1900, 1, 1, hour, minute, second, out);
}

void ValueText::AppendDateTime(int year, int month, int day, int hour, int minute, int second,
                               std::string& out) const {
  AppendDate(year, month, day, out);
  if (hour == 0 && minute == 0 && second == 0) return;
  out.push_back(' ');
  AppendTime(hour, minute, second, out);
}
