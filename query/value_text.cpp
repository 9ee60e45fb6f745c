/*
 * ValueText reads the locale's radix character and its D_FMT and T_FMT patterns once, when it is
 * constructed. Each pattern is compiled into pieces that Append writes directly, or it falls back
 * to strftime. Numbers are written with to_chars, which always uses '.', and that '.' is then
 * swapped for the locale's separator. AppendSingle and AppendDecimalText both end in
 * AppendDouble's form: the first by rereading the float's shortest text, the second by trimming a
 * decimal's own digits.
 */
#include "query/value_text.h"

#include <langinfo.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <ctime>

namespace {

// Writes the magnitude padded with zeros to `width`, with the sign before the padding: 7 at width
// 2 gives "07", and -5 at width 4 gives "-0005".
void AppendDigits(int value, int width, std::string& out) {
  char buffer[16];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value < 0 ? -value : value);
  if (value < 0) out.push_back('-');
  for (int pad = width - static_cast<int>(end - buffer); pad > 0; --pad) out.push_back('0');
  out.append(buffer, end);
}

}  // namespace

ValueText::ValueText()
    : decimal_point_(nl_langinfo(RADIXCHAR)),
      date_format_(Compile(nl_langinfo(D_FMT))),
      time_format_(Compile(nl_langinfo(T_FMT))) {
  // With an empty radix the '.' that to_chars writes would vanish from every number, so '.' is
  // used instead.
  if (decimal_point_.empty()) decimal_point_.push_back('.');
}

// "%d.%m.%Y" compiles to pieces ("", d, ".", m, ".", Y); an empty literal piece comes before each
// conversion. Any conversion outside the handled set clears `fast` and stops, and Append then
// ignores the partial pieces and uses strftime.
ValueText::Format ValueText::Compile(const char* pattern) {
  Format format;
  format.pattern = pattern;
  format.fast = true;
  std::string literal;
  for (const char* p = pattern; *p != '\0'; ++p) {
    if (*p != '%') {
      literal.push_back(*p);
      continue;
    }
    char conversion = p[1];
    // strchr also finds the terminating NUL, so a pattern that ends in a lone '%' needs the
    // explicit '\0' test to reach the strftime path.
    if (std::strchr("dmYyHMSe%", conversion) == nullptr || conversion == '\0') {
      format.fast = false;
      break;
    }
    // Steps onto the conversion letter; the loop's own ++p then moves past it.
    ++p;
    if (conversion == '%') {
      literal.push_back('%');
      continue;
    }
    format.pieces.emplace_back('\0', literal);
    literal.clear();
    format.pieces.emplace_back(conversion, std::string());
  }
  if (!literal.empty()) format.pieces.emplace_back('\0', literal);
  return format;
}

void ValueText::Append(const Format& format, int year, int month, int day, int hour, int minute,
                       int second, std::string& out) {
  // strftime sees only the six fields given here, with every other tm field zero. When the result
  // does not fit in 128 bytes it returns 0, and nothing is appended.
  if (!format.fast) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    char buffer[128];
    size_t n = std::strftime(buffer, sizeof buffer, format.pattern.c_str(), &tm);
    out.append(buffer, n);
    return;
  }
  for (const auto& [conversion, literal] : format.pieces) {
    switch (conversion) {
      case '\0': out.append(literal); break;
      case 'd': AppendDigits(day, 2, out); break;
      case 'e':
        // Pads the day with a space like strftime's %e: 5 gives " 5", 15 gives "15".
        if (day < 10) out.push_back(' ');
        AppendDigits(day, 1, out);
        break;
      case 'm': AppendDigits(month, 2, out); break;
      case 'Y': AppendDigits(year, 4, out); break;
      // The added 100 keeps negative years in 0..99: year -1 gives -1 % 100 = -1, then 99.
      case 'y': AppendDigits(((year % 100) + 100) % 100, 2, out); break;
      case 'H': AppendDigits(hour, 2, out); break;
      case 'M': AppendDigits(minute, 2, out); break;
      case 'S': AppendDigits(second, 2, out); break;
    }
  }
}

void ValueText::AppendInteger(int64_t value, std::string& out) const {
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, end);
}

void ValueText::AppendUnsigned(uint64_t value, std::string& out) const {
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, end);
}

void ValueText::AppendDouble(double value, std::string& out) const {
  char buffer[64];
  // The shortest form of at most 15 significant digits, as "%.15g" gives it.
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  // Each '.' is replaced by the whole separator string, which may be longer than one byte: 0.5
  // becomes "0,5" under a comma locale.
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
  // The shortest text that reads back as the float, reparsed as a double, gives the double nearest
  // that decimal, so the 15-digit form shows the same short digits. If from_chars fails, the
  // widened value stays.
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
  // No digits before the point rejects "", "-", ".5" and "-.5"; "1." is accepted with an empty
  // fraction.
  if (integer_end == integer_begin) return false;
  size_t fraction_begin = integer_end;
  size_t fraction_end = integer_end;
  if (integer_end < text.size() && text[integer_end] == '.') {
    fraction_begin = integer_end + 1;
    fraction_end = digits_from(fraction_begin);
  }
  // Anything after the digits, such as an exponent, a space or a second point, rejects the text.
  if (fraction_end != text.size()) return false;
  std::string_view integer = text.substr(integer_begin, integer_end - integer_begin);
  // When every digit is a zero, find_first_not_of gives npos; min clamps it, the part becomes
  // empty, and "0" is written for it.
  integer.remove_prefix(std::min(integer.find_first_not_of('0'), integer.size()));
  std::string_view fraction = text.substr(fraction_begin, fraction_end - fraction_begin);
  // "25884.90" keeps the fraction "9". When every digit is a zero, npos + 1 wraps to 0 and the
  // fraction becomes empty.
  fraction = fraction.substr(0, fraction.find_last_not_of('0') + 1);
  if (integer.empty()) {
    // Below one, the general form has no exponent from 0.0001 on.
    const size_t zeros = std::min(fraction.find_first_not_of('0'), fraction.size());
    // More than three leading zeros means a value below 0.0001, which %g writes with an exponent:
    // "0.00012" passes, "0.00001" does not.
    if (zeros > 3 || fraction.size() - zeros > 15) return false;
  } else if (integer.size() + fraction.size() > 15) {
    return false;
  }
  // Every check comes before this first write, so `out` is unchanged whenever the method returns
  // false.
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
  // The date 1900-01-01 gives tm_year 0 and valid day fields for any date conversion that a T_FMT
  // sent to strftime may hold.
  Append(time_format_, 1900, 1, 1, hour, minute, second, out);
}

void ValueText::AppendDateTime(int year, int month, int day, int hour, int minute, int second,
                               std::string& out) const {
  AppendDate(year, month, day, out);
  // The time is left out only when hour, minute and second are all zero.
  if (hour == 0 && minute == 0 && second == 0) return;
  out.push_back(' ');
  AppendTime(hour, minute, second, out);
}
