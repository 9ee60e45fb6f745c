/*
 * Stores each line as a length-prefixed copy in large blocks and records its address as an entry
 * of the last run. Reserve returns the current free tail when the line fits, or else a new block,
 * taken from the supply when there is one; Add moves the free tail on only when the line went
 * there. HeldBytes follows block sizes and entry capacity as they grow.
 */
#include "lines/row_line_list.h"

#include <cstdlib>
#include <cstring>

#include "lines/stored_line.h"

void RowLineList::BlockDeleter::operator()(unsigned char* block) const { std::free(block); }

RowLineList::RowLineList(size_t block_size) : block_size_(block_size) {}

RowLineList::RowLineList(BlockSupply& supply) : block_size_(supply.BlockSize()), supply_(&supply) {}

std::string_view RowLineList::operator[](size_t index) const {
  // Every run but the last is full, so index / kSize finds the run and index % kSize the entry.
  return StoredLine(runs_[index / SortedRun::kSize].entries[index % SortedRun::kSize].line);
}

unsigned char* RowLineList::Reserve(size_t size) {
  // The space left in a block that is given up is not reused.
  if (size <= free_size_) return free_;
  // A line larger than a quarter block gets a block of its own, so that little is wasted.
  const bool own_block = size > block_size_ / 4;
  const size_t alignment = BlockAlignment(block_size_);
  // Rounded up to the alignment: with 64 KiB blocks a 20000-byte line is over 16384 and gets 65536
  // bytes.
  size_t block_size = own_block ? (size + alignment - 1) / alignment * alignment : block_size_;
  // Reserved first, so that emplace_back cannot throw once the block is allocated.
  blocks_.reserve(blocks_.size() + 1);
  unsigned char* block =
      !own_block && supply_ != nullptr ? supply_->Take() : AllocateBlock(block_size, alignment);
  blocks_.emplace_back(block);
  block_bytes_ += block_size;
  // A line with its own block leaves the free tail where it is, so the current block keeps
  // filling.
  if (!own_block) {
    free_ = block;
    free_size_ = block_size;
  }
  return block;
}

bool RowLineList::Add(std::string_view line) {
  unsigned char* at = Reserve(line.size() + kMaxLengthBytes);
  size_t header = PutLineLength(line.size(), at);
  if (!line.empty()) std::memcpy(at + header, line.data(), line.size());
  // Only a line placed in the current block moves its free tail.
  if (at == free_) {
    free_ += header + line.size();
    free_size_ -= header + line.size();
  }
  if (runs_.empty() || runs_.back().entries.size() == SortedRun::kSize) runs_.emplace_back();
  std::vector<SortedRun::Entry>& entries = runs_.back().entries;
  // Entry capacity starts at 1024 and doubles; entry_bytes_ counts capacity, not the entries used.
  if (entries.size() == entries.capacity()) {
    entry_bytes_ -= entries.capacity() * sizeof(SortedRun::Entry);
    entries.reserve(entries.empty() ? 1024 : entries.size() * 2);
    entry_bytes_ += entries.capacity() * sizeof(SortedRun::Entry);
  }
  entries.push_back(SortedRun::Entry{0, at});
  ++count_;
  return entries.size() == SortedRun::kSize;
}
