/*
 * EqualIgnoringLocaleCase steps through both names one character at a time with UpperCharacters
 * and compares the upper-cased values. Names of a different character count are unequal.
 */
#include "settings/locale_case.h"

#include <cctype>
#include <cstdlib>
#include <cwchar>
#include <cwctype>

#include "base/ascii_case.h"

namespace {

// One character of a name, upper-cased; a byte that starts no character of the set is
// given a value beyond every character, so it equals only the same byte.
class UpperCharacters {
 public:
  explicit UpperCharacters(std::string_view text) : text_(text) {}

  bool Next(wint_t& upper) {
    if (text_.empty()) return false;
    const unsigned char byte = static_cast<unsigned char>(text_.front());
    // ASCII bytes bypass the locale, so a to z fold to A to Z whatever the character set.
    if (byte < 0x80) {
      upper = static_cast<unsigned char>(AsciiUpper(static_cast<char>(byte)));
      text_.remove_prefix(1);
      return true;
    }
    if (MB_CUR_MAX == 1) {
      upper = static_cast<wint_t>(std::toupper(byte));
      text_.remove_prefix(1);
      return true;
    }
    wchar_t wide = 0;
    const size_t length = std::mbrtowc(&wide, text_.data(), text_.size(), &state_);
    // Here -1 means an invalid sequence, -2 an incomplete one at the end, and 0 a NUL. Each of
    // these takes one byte, and the state is reset so that the next byte is decoded afresh.
    if (length == static_cast<size_t>(-1) || length == static_cast<size_t>(-2) || length == 0) {
      state_ = std::mbstate_t();
      upper = kNoCharacter + byte;
      text_.remove_prefix(1);
      return true;
    }
    upper = std::towupper(static_cast<wint_t>(wide));
    text_.remove_prefix(length);
    return true;
  }

 private:
  static constexpr wint_t kNoCharacter = 0x80000000u;
  std::string_view text_;
  std::mbstate_t state_{};
};

}  // namespace

bool EqualIgnoringLocaleCase(std::string_view a, std::string_view b) {
  UpperCharacters left(a);
  UpperCharacters right(b);
  for (;;) {
    wint_t x = 0;
    wint_t y = 0;
    const bool more_left = left.Next(x);
    const bool more_right = right.Next(y);
    // One name ran out of characters before the other, so the two differ.
    if (more_left != more_right) return false;
    if (!more_left) return true;
    if (x != y) return false;
  }
}
