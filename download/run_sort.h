#pragma once
// Sorting one run of row lines in place: every line gets its abbreviated key, then the run
// is sorted stably, so lines that compare equal keep the order in which they arrived.
// A sorted run also serves as a source of the merge.

#include <span>

#include "download/abbreviated_key.h"
#include "download/merge_source.h"
#include "download/row_line_list.h"

void SortRun(RowLineList::Run& run, LineCollator& collator, const KeyAbbreviator& abbreviator);

// The lines of a sample for learning the abbreviated keys' common start.
KeyAbbreviator LearnAbbreviator(LineCollator& collator, const RowLineList::Run& run);

class MemoryRunSource : public MergeSource {
 public:
  explicit MemoryRunSource(std::span<const RowLineList::Entry> entries) : entries_(entries) {}
  bool Next() override;

 private:
  std::span<const RowLineList::Entry> entries_;
  size_t next_ = 0;
};
