#pragma once
// Merges sorted sources into one sequence through a tournament tree of losers: each line
// handed on costs about log2(k) comparisons, on the path of the source it came from. Of
// heads that compare equal the source with the lower index goes first, so merging runs in
// the order they were filled keeps lines that compare equal in the order they arrived.

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "download/line_collator.h"
#include "download/merge_source.h"

// The sink returns false to stop the merge.
using MergeSink = std::function<bool(uint64_t key, std::string_view line)>;

// False when the sink stopped it.
bool MergeSources(std::span<MergeSource* const> sources, LineCollator& collator,
                  const MergeSink& sink);
