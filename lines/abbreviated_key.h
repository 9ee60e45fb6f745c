#pragma once
// Abbreviated keys: 8 bytes that stand for the start of a line's ICU sort key, compared as
// one integer. Two lines whose keys differ sort in the order of their keys, which spares
// the collator and the line's bytes; only equal keys leave the decision to the collator,
// so the order is always exactly the collator's.
//
// The lines of one download file often start alike (every first field "ID00..."), and so
// do their sort keys; 8 bytes from the start on would then be the same for nearly every
// line. So a key describes the sort key relative to the common start that a sample of the
// first lines share: its first byte tells whether the sort key begins with the common
// start or departs from it below or above it, and where; the other 7 bytes are the sort
// key's bytes from that point on.
//
// Threads: an abbreviator is learned once, on the thread that sorts the first run, and only
// read after that, by every thread that sorts, each with a collator of its own.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "lines/line_collator.h"

class KeyAbbreviator {
 public:
  // No common start: the keys hold the first 7 bytes of the sort keys.
  KeyAbbreviator() = default;
  // Learns the common start from a sample of lines.
  KeyAbbreviator(LineCollator& collator, std::span<const std::string_view> sample);

  uint64_t Key(LineCollator& collator, std::string_view line) const;

 private:
  std::vector<unsigned char> start_;
};

// Negative, zero or positive as line `a` sorts before, with or after line `b`; the keys
// come from the same KeyAbbreviator.
inline int CompareLines(LineCollator& collator, uint64_t key_a, std::string_view a, uint64_t key_b,
                        std::string_view b) {
  if (key_a != key_b) return key_a < key_b ? -1 : 1;
  return collator.Compare(a, b);
}
