#pragma once
// A batch of row lines: lines are kept in the order they are added, each an independent
// copy. The bytes of all lines live in a few large blocks, each line behind its length,
// so that a line costs its bytes, one or two bytes of length and one entry, and a million
// lines no more allocations than blocks.
//
// The lines are held in runs of kRunSize entries in list order. A full run no longer
// changes, so it can be sorted on another thread while lines are still being added; runs
// never move in memory.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

#include "download/block_supply.h"

class RowLineList {
 public:
  // Points at a line's length, which its bytes follow.
  using Handle = const unsigned char*;
  // A line in the sort: its abbreviated key beside its handle, so that most comparisons
  // touch neither the line's bytes nor the collator.
  struct Entry {
    uint64_t key = 0;
    Handle line = nullptr;
  };
  struct Run {
    std::vector<Entry> entries;
    bool sorted = false;
  };
  static constexpr size_t kRunSize = size_t{1} << 16;
  static constexpr size_t kLargestBlock = kHugePage;

  // Blocks of `block_size` bytes (a power of two up to kLargestBlock).
  explicit RowLineList(size_t block_size = kLargestBlock);
  // Blocks from `supply`, which outlives the list.
  explicit RowLineList(BlockSupply& supply);
  RowLineList(const RowLineList&) = delete;
  RowLineList& operator=(const RowLineList&) = delete;

  // True when the line filled its run.
  bool Add(std::string_view line);
  size_t Count() const { return count_; }
  std::string_view operator[](size_t index) const;
  static std::string_view View(Handle handle);
  // The memory the lines take: their blocks and entries.
  size_t HeldBytes() const { return block_bytes_ + entry_bytes_; }

  // The runs in list order. All but the last hold kRunSize lines.
  std::deque<Run>& Runs() { return runs_; }
  const std::deque<Run>& Runs() const { return runs_; }

 private:
  struct BlockDeleter {
    void operator()(unsigned char* block) const;
  };
  unsigned char* Reserve(size_t size);

  const size_t block_size_;
  BlockSupply* const supply_ = nullptr;
  std::vector<std::unique_ptr<unsigned char, BlockDeleter>> blocks_;
  unsigned char* free_ = nullptr;
  size_t free_size_ = 0;
  size_t block_bytes_ = 0;
  size_t entry_bytes_ = 0;
  std::deque<Run> runs_;
  size_t count_ = 0;
};
