#pragma once
// A sorted run: up to 65,536 lines of a batch, which are sorted together. Until then its
// entries stand in the order the lines arrived; sorting gives every line its abbreviated
// key and orders the entries stably, so lines that compare equal keep that order. Sorting
// moves entries, never the lines' bytes. A sorted run is also a source of the merge.
//
// Threads: one thread sorts a run and owns it meanwhile (the sorting thread, the second
// sorter or the main thread); a sorted run is read only, and a merge reads it on one thread.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "lines/abbreviated_key.h"
#include "lines/k_way_merge.h"

struct SortedRun {
  // A line in the sort: its abbreviated key beside where the line is stored (see
  // stored_line.h), so that most comparisons touch neither the line's bytes nor the
  // collator.
  struct Entry {
    uint64_t key = 0;
    const unsigned char* line = nullptr;
  };
  static constexpr size_t kSize = size_t{1} << 16;

  std::vector<Entry> entries;
  bool sorted = false;
};

void SortRun(SortedRun& run, LineCollator& collator, const KeyAbbreviator& abbreviator);

// The abbreviator whose common start a sample of the run's lines shares.
KeyAbbreviator LearnAbbreviator(LineCollator& collator, const SortedRun& run);

// The entries of a sorted run as a source of the merge.
class SortedRunSource : public MergeSource {
 public:
  explicit SortedRunSource(std::span<const SortedRun::Entry> entries) : entries_(entries) {}
  bool Next() override;

 private:
  std::span<const SortedRun::Entry> entries_;
  size_t next_ = 0;
};
