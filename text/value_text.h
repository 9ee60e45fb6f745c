#pragma once
// The text forms of column values under the user's locale (a whole number is written as the
// driver gives it, driver_text.h): floating point in the general form with at most 15
// significant digits and the locale's decimal separator, "Wahr"/"Falsch", dates in the locale's short date format (D_FMT),
// times in its long time format (T_FMT), date and time without the time at midnight.
// Years have four digits in every locale (01.01.0001, 01/19/2038): a locale whose short
// date abbreviates the year (%y, %Oy) would write 0001, 1901 and 2001 alike. A year in the
// locale's own digits (%Oy of fa_IR) has four of them: its century and its year in the
// locale's two-digit forms, as my_MM writes its years (%OC%Oy). The era forms of a locale
// (%Ey, th_TH's Buddhist year) stay its own.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ValueText {
 public:
  // Takes the formats of the locale as currently set (LC_NUMERIC, LC_TIME).
  ValueText();
  // Takes the given date and time formats in place of the locale's.
  ValueText(const char* date_format, const char* time_format);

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
  // A date or time format taken apart once into literal bytes, the conversions written
  // here, and the conversions left to strftime.
  struct Piece {
    enum Kind : char {
      kLiteral,   // text
      kStrftime,  // text is the conversion, such as "%b" or "%Ey"
      kYear,      // four digits
      kAltYear,   // four of the locale's alternative digits
      kMonth,
      kDay,
      kDayBlank,  // %e: a blank in place of a leading zero
      kHour,
      kMinute,
      kSecond,
    };
    Kind kind;
    int width = 2;  // digits of a number, filled with zeros; 1: no filling (%-d)
    std::string text;
  };
  struct Format {
    std::vector<Piece> pieces;
    bool uses_strftime = false;
    // The locale's forms of 0 to 99 (ALT_DIGITS), for kAltYear.
    std::vector<std::string> alt_digits;
  };
  class FormatBuilder;
  static Format Compile(const char* pattern);
  static void Append(const Format& format, int year, int month, int day, int hour, int minute,
                     int second, std::string& out);

  std::string decimal_point_;
  Format date_format_;
  Format time_format_;
};
