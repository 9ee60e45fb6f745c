#pragma once
// The text forms of column values under the user's locale: whole numbers in decimal,
// floating point in the general form with at most 15 significant digits and the locale's
// decimal separator, "Wahr"/"Falsch", dates in the locale's short date format (D_FMT),
// times in its long time format (T_FMT), date and time without the time at midnight. Years
// have four digits (01.01.0001).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ValueText {
 public:
  // Takes the formats of the locale as currently set (LC_NUMERIC, LC_TIME).
  ValueText();

  void AppendInteger(int64_t value, std::string& out) const;
  void AppendUnsigned(uint64_t value, std::string& out) const;
  void AppendDouble(double value, std::string& out) const;
  // The shortest decimal that reads back as the same single-precision value, in the form of
  // AppendDouble: 0.1f gives "0,1", not the "0,100000001490116" of its widened double.
  void AppendSingle(float value, std::string& out) const;
  // A decimal text such as "25884.90" in the form AppendDouble gives its value, straight
  // from its digits: false, with `out` unchanged, unless it has an integer part, at most 15
  // significant digits and a value written without exponent.
  bool AppendDecimalText(std::string_view text, std::string& out) const;
  void AppendBoolean(bool value, std::string& out) const;
  void AppendDate(int year, int month, int day, std::string& out) const;
  void AppendTime(int hour, int minute, int second, std::string& out) const;
  void AppendDateTime(int year, int month, int day, int hour, int minute, int second,
                      std::string& out) const;

 private:
  // A date or time format taken apart once: literal bytes and conversions of one letter.
  struct Format {
    std::string pattern;
    // Conversions handled here without strftime; empty when some other one occurs.
    std::vector<std::pair<char, std::string>> pieces;
    bool fast = false;
  };
  static Format Compile(const char* pattern);
  static void Append(const Format& format, int year, int month, int day, int hour, int minute,
                     int second, std::string& out);

  std::string decimal_point_;
  Format date_format_;
  Format time_format_;
};
