#include "text/value_text.h"

#include <langinfo.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <ctime>
#include <cwchar>
#include <string_view>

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

}  // namespace

ValueText::ValueText() : ValueText(nl_langinfo(D_FMT), nl_langinfo(T_FMT)) {}

ValueText::ValueText(const char* date_format, const char* time_format)
    : decimal_point_(nl_langinfo(RADIXCHAR)),
      date_format_(Compile(date_format)),
      time_format_(Compile(time_format)) {
  if (decimal_point_.empty()) decimal_point_.push_back('.');
}

namespace {

// A conversion of a date or time format: '%', flags, a width, an E or O modifier, a letter.
struct Conversion {
  std::string_view text;  // from the '%' to the letter, or to the end of a cut-off pattern
  bool flags = false;
  bool only_minus = true;  // no flag but '-'
  bool width = false;
  char modifier = '\0';  // 'E', 'O' or none
  char letter = '\0';    // none: the pattern ends inside the conversion
};

// Reads the conversion whose '%' is at `p`, and moves `p` to its letter, or to the end.
Conversion ScanConversion(const char*& p) {
  const char* start = p++;
  Conversion conversion;
  for (; IsFlag(*p); ++p) {
    conversion.flags = true;
    conversion.only_minus = conversion.only_minus && *p == '-';
  }
  for (; *p >= '0' && *p <= '9'; ++p) conversion.width = true;
  if (*p == 'E' || *p == 'O') conversion.modifier = *p++;
  conversion.letter = *p;
  conversion.text = conversion.letter == '\0'
                        ? std::string_view(start)
                        : std::string_view(start, static_cast<size_t>(p + 1 - start));
  return conversion;
}

}  // namespace

// Gathers the pieces of a format: literal bytes join until the next conversion.
class ValueText::FormatBuilder {
 public:
  void AddLiteral(char c) { literal_.push_back(c); }
  void Add(Piece::Kind kind, int width = 2, std::string text = {});
  // Numbers also without padding (%-d) as glibc writes them, the combined forms of date and
  // time, four-digit years; other flags, widths, modifiers and conversions are strftime's.
  void AddConversion(const Conversion& conversion);
  Format Finish();

 private:
  bool AddNumber(char letter, int digits);
  bool AddCombined(char letter);
  // %Oy: the year in the locale's digits, unless its century stands right before it (%OC%Oy).
  bool AddAltYear();

  Format format_;
  std::string literal_;
};

void ValueText::FormatBuilder::Add(Piece::Kind kind, int width, std::string text) {
  if (!literal_.empty()) format_.pieces.push_back({Piece::kLiteral, 0, std::move(literal_)});
  literal_.clear();
  if (kind == Piece::kStrftime) format_.uses_strftime = true;
  format_.pieces.push_back({kind, width, std::move(text)});
}

void ValueText::FormatBuilder::AddConversion(const Conversion& c) {
  const bool plain = c.modifier == '\0' && !c.width && !c.flags;
  if (c.modifier == '\0' && (c.letter == 'y' || c.letter == 'Y')) return Add(Piece::kYear, 4);
  if (c.modifier == 'O' && c.letter == 'y' && !c.flags && !c.width && AddAltYear()) return;
  if (c.modifier == '\0' && !c.width && (!c.flags || c.only_minus) &&
      AddNumber(c.letter, c.flags ? 1 : 2)) {
    return;
  }
  if (plain && AddCombined(c.letter)) return;
  Add(Piece::kStrftime, 0, std::string(c.text));
}

bool ValueText::FormatBuilder::AddNumber(char letter, int digits) {
  switch (letter) {
    case 'd': Add(Piece::kDay, digits); return true;
    case 'e': digits == 2 ? Add(Piece::kDayBlank) : Add(Piece::kDay, digits); return true;
    case 'm': Add(Piece::kMonth, digits); return true;
    case 'H': Add(Piece::kHour, digits); return true;
    case 'M': Add(Piece::kMinute, digits); return true;
    case 'S': Add(Piece::kSecond, digits); return true;
    default: return false;
  }
}

bool ValueText::FormatBuilder::AddCombined(char letter) {
  switch (letter) {
    case '%': literal_.push_back('%'); return true;
    case 'D':  // %m/%d/%y
      Add(Piece::kMonth);
      literal_.push_back('/');
      Add(Piece::kDay);
      literal_.push_back('/');
      Add(Piece::kYear, 4);
      return true;
    case 'F':  // %Y-%m-%d
      Add(Piece::kYear, 4);
      literal_.push_back('-');
      Add(Piece::kMonth);
      literal_.push_back('-');
      Add(Piece::kDay);
      return true;
    case 'T':  // %H:%M:%S
      Add(Piece::kHour);
      literal_.push_back(':');
      Add(Piece::kMinute);
      literal_.push_back(':');
      Add(Piece::kSecond);
      return true;
    default: return false;
  }
}

bool ValueText::FormatBuilder::AddAltYear() {
  const bool after_century = literal_.empty() && !format_.pieces.empty() &&
                             format_.pieces.back().kind == Piece::kStrftime &&
                             format_.pieces.back().text == "%OC";
  if (after_century) return false;
  if (format_.alt_digits.empty()) format_.alt_digits = TwoDigitAltDigits();
  // Without alternative digits %Oy is %y.
  Add(format_.alt_digits.empty() ? Piece::kYear : Piece::kAltYear, 4);
  return true;
}

ValueText::Format ValueText::FormatBuilder::Finish() {
  if (!literal_.empty()) format_.pieces.push_back({Piece::kLiteral, 0, std::move(literal_)});
  return std::move(format_);
}

ValueText::Format ValueText::Compile(const char* pattern) {
  FormatBuilder builder;
  for (const char* p = pattern; *p != '\0'; ++p) {
    if (*p != '%') {
      builder.AddLiteral(*p);
      continue;
    }
    const Conversion conversion = ScanConversion(p);
    if (conversion.letter == '\0') {
      builder.Add(Piece::kStrftime, 0, std::string(conversion.text));
      break;
    }
    builder.AddConversion(conversion);
  }
  return builder.Finish();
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
