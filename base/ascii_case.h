#pragma once
// Letter case of the ASCII letters a to z only: every other byte stays as it is, so that
// the rule does not depend on the locale or the character set.

#include <string>
#include <string_view>

constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string AsciiUpper(std::string text);

// Whether `a` and `b` are equal once their ASCII letters are upper-cased.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);
