/*
 * Turns the text that a driver gives for a value into the text shown for it. FormDriverText
 * decides by the column's kind, and FormStoredValue by the SQLite storage class. Both clear `out`
 * first and return either the input text unchanged or a view of `out` after a ValueText form has
 * written into it, so the result is valid only while `text` and `out` live and `out` is unchanged.
 * The helpers parse whole numbers, floating numbers, calendar texts and X'...' blobs.
 */
#include "text/driver_text.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>

#include "text/calendar_text.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Plain decimal digits with an optional minus, no leading zero, within the 64-bit range of
// signed or unsigned integers: the drivers' text of a whole number, which stays as it is.
bool IsWholeNumber(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  const std::string_view digits = text.substr(negative ? 1 : 0);
  if (digits.empty() || digits.size() > 20) return false;
  // This rejects "007" and "-0", leaving "0" as the only whole zero, which the logical-column
  // comparison against "0" relies on.
  if (digits.front() == '0' && (digits.size() > 1 || negative)) return false;
  for (char c : digits) {
    if (!IsDigit(c)) return false;
  }
  // The largest 64-bit signed value has 19 digits, so any shorter run of digits fits.
  if (digits.size() < 19) return true;
  const char* end = text.data() + text.size();
  if (negative) {
    int64_t value = 0;
    return std::from_chars(text.data(), end, value).ptr == end;
  }
  uint64_t value = 0;
  return std::from_chars(text.data(), end, value).ptr == end;
}

// The whole text read as a double; from_chars also takes NaN and Infinity in any case.
std::optional<double> Number(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  // from_chars takes no leading plus sign or blanks, and a partial read such as "1.5x" fails the
  // end check.
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// A floating-point number in SQLite's text: digits with a point or an exponent, or Inf.
std::optional<double> FloatingNumber(std::string_view text) {
  if (text == "Inf") return std::numeric_limits<double>::infinity();
  if (text == "-Inf") return -std::numeric_limits<double>::infinity();
  const std::string_view body = text.substr(!text.empty() && text.front() == '-' ? 1 : 0);
  // Requiring a digit or point first keeps from_chars' other spellings of infinity and NaN out,
  // leaving "Inf" and "-Inf" as the only infinite values.
  if (body.empty() || !(IsDigit(body.front()) || body.front() == '.')) return std::nullopt;
  if (body.find_first_of(".eE") == std::string_view::npos) return std::nullopt;
  return Number(text);
}

std::optional<CalendarValue> Calendar(FieldKind kind, std::string_view text) {
  switch (kind) {
    case FieldKind::kDate: return ParseCalendarText(text, CalendarKind::kDate);
    case FieldKind::kTime: return ParseCalendarText(text, CalendarKind::kTime);
    case FieldKind::kTimestamp: return ParseCalendarText(text, CalendarKind::kTimestamp);
    default: return std::nullopt;
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The bytes that X'...' spells; false when `text` is not of that form.
bool AppendBlob(std::string_view text, std::string& out) {
  // The odd size is X, two quotes and an even count of hex digits: "X'0A1F'" has size 7 and gives
  // the bytes 0x0A and 0x1F.
  if (text.size() < 3 || (text[0] != 'X' && text[0] != 'x') || text[1] != '\'' ||
      text.back() != '\'' || text.size() % 2 != 1) {
    return false;
  }
  for (size_t i = 2; i + 1 < text.size(); i += 2) {
    const int high = HexDigit(text[i]);
    const int low = HexDigit(text[i + 1]);
    if (high < 0 || low < 0) return false;
    out.push_back(static_cast<char>(high * 16 + low));
  }
  return true;
}

void AppendCalendar(FieldKind kind, const CalendarValue& v, const ValueText& forms,
                    std::string& out) {
  switch (kind) {
    case FieldKind::kDate: forms.AppendDate(v.year, v.month, v.day, out); break;
    case FieldKind::kTime: forms.AppendTime(v.hour, v.minute, v.second, out); break;
    // Only reached with a calendar kind, so the default here is the timestamp.
    default: forms.AppendDateTime(v.year, v.month, v.day, v.hour, v.minute, v.second, out);
  }
}

}  // namespace

std::string_view FormDriverText(FieldKind kind, std::string_view text, const ValueText& forms,
                                std::string& out) {
  out.clear();
  switch (kind) {
    case FieldKind::kText:
    case FieldKind::kBinary:
    case FieldKind::kAnyClass: return text;
    case FieldKind::kGuid:
      for (char c : text)
        out.push_back(c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c);
      return out;
    case FieldKind::kDecimal: {
      if (forms.AppendDecimalText(text, out)) return out;
      const std::optional<double> value = Number(text);
      if (!value) return text;
      forms.AppendDouble(*value, out);
      return out;
    }
    case FieldKind::kDate:
    case FieldKind::kTime:
    case FieldKind::kTimestamp:
      if (const std::optional<CalendarValue> value = Calendar(kind, text)) {
        AppendCalendar(kind, *value, forms, out);
        return out;
      }
      // A calendar text that does not parse is classified as a number below, or kept.
      break;
    default: break;
  }
  const bool whole = IsWholeNumber(text);
  const std::optional<double> floating = whole ? std::nullopt : FloatingNumber(text);
  if (kind == FieldKind::kBit) {
    if (!whole && !floating) return text;
    // A floating zero, 0.0 or -0.0, also gives false.
    forms.AppendBoolean(whole ? text != "0" : *floating != 0, out);
    return out;
  }
  if (whole || !floating) return text;
  if (!forms.AppendDecimalText(text, out)) forms.AppendDouble(*floating, out);
  return out;
}

StoredClass StoredClassNamed(std::string_view name) {
  if (name == "integer") return StoredClass::kInteger;
  if (name == "real") return StoredClass::kReal;
  if (name == "text") return StoredClass::kText;
  if (name == "blob") return StoredClass::kBlob;
  return StoredClass::kNull;
}

std::string_view FormStoredValue(StoredClass stored, FieldKind kind, std::string_view text,
                                 const ValueText& forms, std::string& out) {
  out.clear();
  switch (stored) {
    case StoredClass::kInteger:
    case StoredClass::kReal:
      // A logical column gets the same boolean conversion as in FormDriverText.
      if (kind == FieldKind::kBit) return FormDriverText(kind, text, forms, out);
      if (stored == StoredClass::kInteger) return text;
      if (const std::optional<double> value = FloatingNumber(text)) {
        if (!forms.AppendDecimalText(text, out)) forms.AppendDouble(*value, out);
        return out;
      }
      return text;
    case StoredClass::kText:
      if (const std::optional<CalendarValue> value = Calendar(kind, text)) {
        AppendCalendar(kind, *value, forms, out);
        return out;
      }
      return text;
    case StoredClass::kBlob:
      if (AppendBlob(text, out)) return out;
      // AppendBlob may have written bytes before meeting a non-hex digit, so they are dropped.
      out.clear();
      return text;
    // A null value has no text, so an empty view is returned.
    case StoredClass::kNull: return {};
  }
  return text;
}
