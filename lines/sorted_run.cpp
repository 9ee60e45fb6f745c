#include "lines/sorted_run.h"

#include <algorithm>
#include <string_view>

#include "lines/stored_line.h"

namespace {

// Enough lines to see what the lines of a run share at their start.
constexpr size_t kSampleSize = 1024;
// Lines lie scattered over the blocks: asking for a line's bytes this many entries ahead
// hides most of the wait for memory.
constexpr size_t kPrefetchAhead = 8;

}  // namespace

void SortRun(SortedRun& run, LineCollator& collator, const KeyAbbreviator& abbreviator) {
  std::vector<SortedRun::Entry>& entries = run.entries;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i + kPrefetchAhead < entries.size()) __builtin_prefetch(entries[i + kPrefetchAhead].line);
    entries[i].key = abbreviator.Key(collator, StoredLine(entries[i].line));
  }
  std::stable_sort(
      entries.begin(), entries.end(), [&](const SortedRun::Entry& a, const SortedRun::Entry& b) {
        return CompareLines(collator, a.key, StoredLine(a.line), b.key, StoredLine(b.line)) < 0;
      });
  run.sorted = true;
}

KeyAbbreviator LearnAbbreviator(LineCollator& collator, const SortedRun& run) {
  // Spread over the run, so that lines which arrive ordered do not narrow the sample.
  std::vector<std::string_view> sample;
  const size_t size = run.entries.size();
  const size_t count = std::min(size, kSampleSize);
  sample.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    sample.push_back(StoredLine(run.entries[i * size / count].line));
  }
  return KeyAbbreviator(collator, sample);
}

bool SortedRunSource::Next() {
  if (next_ == entries_.size()) return false;
  if (next_ + kPrefetchAhead < entries_.size())
    __builtin_prefetch(entries_[next_ + kPrefetchAhead].line);
  key = entries_[next_].key;
  line = StoredLine(entries_[next_].line);
  ++next_;
  return true;
}
