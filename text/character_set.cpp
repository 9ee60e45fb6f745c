/*
 * Finds how many bytes the character at the start of a text takes in a given set. CharacterLength
 * answers 1 for any byte below 0x80 and otherwise passes the lead byte and the byte after it to
 * the checker for that set. Each checker tests them against the set's byte ranges and returns 0
 * when they fit no character.
 */
#include "text/character_set.h"

namespace {

bool In(unsigned char c, unsigned char low, unsigned char high) { return c >= low && c <= high; }

// The byte after the first, when there is one, or 0, which no character set takes there.
unsigned char ByteAt(std::string_view text, size_t index) {
  // Every trail range tested below starts at 0x30 or above, so a two- or four-byte character cut
  // short by the end of the text gets 0.
  return index < text.size() ? static_cast<unsigned char>(text[index]) : 0;
}

size_t Big5(unsigned char lead, unsigned char trail) {
  return In(lead, 0xA1, 0xF9) && (In(trail, 0x40, 0x7E) || In(trail, 0xA1, 0xFE)) ? 2 : 0;
}

size_t ShiftJis(unsigned char lead, unsigned char trail) {
  if (In(lead, 0xA1, 0xDF)) return 1;  // half-width katakana
  const bool is_lead = In(lead, 0x81, 0x9F) || In(lead, 0xE0, 0xFC);
  return is_lead && (In(trail, 0x40, 0x7E) || In(trail, 0x80, 0xFC)) ? 2 : 0;
}

size_t Gbk(unsigned char lead, unsigned char trail) {
  return In(lead, 0x81, 0xFE) && (In(trail, 0x40, 0x7E) || In(trail, 0x80, 0xFE)) ? 2 : 0;
}

size_t Gb18030(std::string_view text) {
  const unsigned char lead = ByteAt(text, 0);
  const unsigned char second = ByteAt(text, 1);
  if (!In(lead, 0x81, 0xFE)) return 0;
  if (In(second, 0x40, 0x7E) || In(second, 0x80, 0xFE)) return 2;
  // The four-byte form alternates lead-range bytes and digit bytes: 0x81 0x30 0x81 0x30 gives 4.
  const bool four =
      In(second, 0x30, 0x39) && In(ByteAt(text, 2), 0x81, 0xFE) && In(ByteAt(text, 3), 0x30, 0x39);
  return four ? 4 : 0;
}

size_t Uhc(unsigned char lead, unsigned char trail) {
  const bool is_trail = In(trail, 0x41, 0x5A) || In(trail, 0x61, 0x7A) || In(trail, 0x81, 0xFE);
  return In(lead, 0x81, 0xFE) && is_trail ? 2 : 0;
}

size_t Johab(unsigned char lead, unsigned char trail) {
  if (In(lead, 0x84, 0xD3)) return In(trail, 0x41, 0x7E) || In(trail, 0x81, 0xFE) ? 2 : 0;
  const bool symbol_lead = In(lead, 0xD8, 0xDE) || In(lead, 0xE0, 0xF9);
  return symbol_lead && (In(trail, 0x31, 0x7E) || In(trail, 0x91, 0xFE)) ? 2 : 0;
}

}  // namespace

size_t CharacterLength(CharacterSet set, std::string_view text) {
  const unsigned char lead = ByteAt(text, 0);
  // In the sets whose multi-byte characters use only bytes of 0x80 and above, every byte is
  // stepped over as one.
  if (lead < 0x80 || set == CharacterSet::kAsciiStandsAlone) return 1;
  const unsigned char trail = ByteAt(text, 1);
  switch (set) {
    case CharacterSet::kBig5: return Big5(lead, trail);
    case CharacterSet::kShiftJis: return ShiftJis(lead, trail);
    case CharacterSet::kGbk: return Gbk(lead, trail);
    case CharacterSet::kGb18030: return Gb18030(text);
    case CharacterSet::kUhc: return Uhc(lead, trail);
    case CharacterSet::kJohab: return Johab(lead, trail);
    case CharacterSet::kAsciiStandsAlone:
    case CharacterSet::kUnknown: break;
  }
  // kUnknown ends here, so any byte of 0x80 or above gives 0.
  return 0;
}
