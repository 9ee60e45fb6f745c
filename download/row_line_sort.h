#pragma once
// Ordering of the row lines: whole lines under the collation of the user's locale
// (LC_COLLATE), letter case ignored, accents and punctuation counting. The bytes of the
// lines are never changed; they are decoded for the comparison only.

#include <string>
#include <string_view>

struct RunState;
struct UCollator;

// A collator for the locale of LC_COLLATE, in the character set of the locale.
class LineCollator {
 public:
  LineCollator();
  ~LineCollator();
  LineCollator(const LineCollator&) = delete;
  LineCollator& operator=(const LineCollator&) = delete;

  // Negative, zero or positive as UTF-8 text `a` sorts before, with or after `b`.
  int Compare(std::string_view a, std::string_view b) const;
  // Whether lines of the locale's character set must be decoded to UTF-8 for Compare.
  bool NeedsDecoding() const { return !utf8_; }
  std::string ToUtf8(std::string_view line) const;

 private:
  UCollator* collator_ = nullptr;
  bool utf8_ = true;
  std::string codeset_;
};

// Sorts RowLines in place into ascending collation order.
void SortRowLines(RunState& state);
