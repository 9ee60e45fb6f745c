#include "download/run_sort.h"

#include <algorithm>
#include <vector>

namespace {

// Enough lines to see what the lines of a run share at their start.
constexpr size_t kSampleSize = 1024;

}  // namespace

void SortRun(RowLineList::Run& run, LineCollator& collator, const KeyAbbreviator& abbreviator) {
  for (RowLineList::Entry& entry : run.entries) {
    entry.key = abbreviator.Key(collator, RowLineList::View(entry.line));
  }
  std::stable_sort(run.entries.begin(), run.entries.end(),
                   [&](const RowLineList::Entry& a, const RowLineList::Entry& b) {
                     return CompareLines(collator, a.key, RowLineList::View(a.line), b.key,
                                         RowLineList::View(b.line)) < 0;
                   });
  run.sorted = true;
}

KeyAbbreviator LearnAbbreviator(LineCollator& collator, const RowLineList::Run& run) {
  // Spread over the run, so that lines which arrive ordered do not narrow the sample.
  std::vector<std::string_view> sample;
  const size_t size = run.entries.size();
  const size_t count = std::min(size, kSampleSize);
  sample.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    sample.push_back(RowLineList::View(run.entries[i * size / count].line));
  }
  return KeyAbbreviator(collator, sample);
}

bool MemoryRunSource::Next() {
  if (next_ == entries_.size()) return false;
  key = entries_[next_].key;
  line = RowLineList::View(entries_[next_].line);
  ++next_;
  return true;
}
