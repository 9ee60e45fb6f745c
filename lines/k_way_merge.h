#pragma once
// Merges sorted sources into one sequence through a tournament tree of losers: each line
// handed on costs about log2(k) comparisons, on the path of the source it came from. Of
// heads that compare equal the source with the lower index goes first, so merging runs in
// the order they were filled keeps lines that compare equal in the order they arrived.
//
// Threads: a merge and its sources serve the one thread that runs it, with its collator.

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "base/io_status.h"
#include "lines/line_collator.h"

// One sorted sequence of lines that takes part in a merge, seen through its head.
class MergeSource {
 public:
  virtual ~MergeSource() = default;
  // Moves the head to the next line (the first one on the first call); false when the
  // sequence is used up or could not be read on, which status() then tells. The head's line
  // stays valid until the next call.
  virtual bool Next() = 0;
  virtual IoStatus status() const { return IoStatus(); }

  uint64_t key = 0;
  std::string_view line;
};

// The sink returns false to stop the merge.
using MergeSink = std::function<bool(uint64_t key, std::string_view line)>;

// Hands the lines of all sources to `sink` in order. Fails when a source could not be read
// on, after a part of the lines; succeeds when the sink stopped it.
IoStatus MergeSources(std::span<MergeSource* const> sources, LineCollator& collator,
                      const MergeSink& sink);
