#pragma once
// The character set of a connection's statement text, as far as it decides how a value is
// kept inside a string literal. In most sets a byte below 0x80 is always a character of its
// own; in a few, a character of two or four bytes may carry a quote, a backslash or another
// ASCII byte after its first byte (0x95 0x5C is one character in Shift JIS). There the
// server reads such a byte as part of the character, and so must the quoting.

#include <cstddef>
#include <string_view>

enum class CharacterSet {
  kAsciiStandsAlone,  // UTF-8, the single-byte sets, the EUC sets
  kBig5,
  kShiftJis,  // Shift JIS, CP932, Shift JIS 2004
  kGbk,
  kGb18030,
  kUhc,
  kJohab,
  kUnknown,  // a set of which nothing is known: only ASCII bytes count as characters
};

// The length in bytes of the character at the start of `text`, which is not empty; 0 when
// no valid character of the set starts there (a lone lead byte, a byte that no character
// begins with, a character cut short by the end of `text`).
size_t CharacterLength(CharacterSet set, std::string_view text);
