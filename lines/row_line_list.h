#pragma once
// A batch of row lines: lines are kept in the order they are added, each an independent
// copy. The bytes of all lines live in a few large blocks, each line stored behind its
// length (stored_line.h), so that a line costs its bytes, one or two bytes of length and one
// entry, and a million lines no more allocations than blocks.
//
// The entries are held in sorted runs of SortedRun::kSize in list order. A full run no
// longer changes, so it can be sorted on another thread while lines are still being added;
// runs never move in memory.
//
// Threads: one thread at a time adds lines and calls the rest; a full run may meanwhile be
// sorted on another, which touches nothing else of the batch.

#include <cstddef>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

#include "lines/block_supply.h"
#include "lines/sorted_run.h"

class RowLineList {
 public:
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
  // The memory the lines take: their blocks and entries.
  size_t HeldBytes() const { return block_bytes_ + entry_bytes_; }

  // The runs in list order. All but the last are full.
  std::deque<SortedRun>& Runs() { return runs_; }
  const std::deque<SortedRun>& Runs() const { return runs_; }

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
  std::deque<SortedRun> runs_;
  size_t count_ = 0;
};
