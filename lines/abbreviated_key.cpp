#include "lines/abbreviated_key.h"

#include <algorithm>

namespace {

// Longer common starts are rare, and every key costs more with a longer one.
constexpr size_t kMaxStart = 24;
constexpr size_t kDetailBytes = 7;
// First bytes: 1 + m for a sort key below the common start from its byte m on (the
// earlier it departs, the smaller), kOnStart for one that begins with the common start,
// kAbove + (start length - m) for one above it from byte m on (the earlier, the larger).
constexpr uint64_t kOnStart = 0x40;
constexpr uint64_t kAbove = 0x80;

}  // namespace

KeyAbbreviator::KeyAbbreviator(LineCollator& collator, std::span<const std::string_view> sample) {
  if (sample.empty()) return;
  unsigned char first[kMaxStart];
  size_t common = collator.SortKeyStart(sample.front(), first, kMaxStart);
  for (std::string_view line : sample.subspan(1)) {
    if (common == 0) break;
    unsigned char other[kMaxStart];
    size_t n = collator.SortKeyStart(line, other, common);
    common = static_cast<size_t>(std::mismatch(first, first + n, other).first - first);
  }
  start_.assign(first, first + common);
}

uint64_t KeyAbbreviator::Key(LineCollator& collator, std::string_view line) const {
  // A sort key that ends early reads as padded with zero bytes, which sort keys hold
  // nowhere else, so it orders before every longer one with the same beginning.
  unsigned char bytes[kMaxStart + kDetailBytes] = {};
  const size_t start = start_.size();
  collator.SortKeyStart(line, bytes, start + kDetailBytes);
  const size_t m = static_cast<size_t>(std::mismatch(start_.begin(), start_.end(), bytes).first -
                                       start_.begin());
  uint64_t key = m == start ? kOnStart : bytes[m] < start_[m] ? 1 + m : kAbove + (start - m);
  // Big-endian, so that the integers order like the bytes.
  for (size_t i = 0; i < kDetailBytes; ++i) key = key << 8 | bytes[m + i];
  return key;
}
