#include "download/row_line_list.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr size_t kHugePage = 2 * 1024 * 1024;
constexpr size_t kBlockSize = 4 * kHugePage;

}  // namespace

void RowLineList::BlockDeleter::operator()(char* block) const { std::free(block); }

char* RowLineList::Reserve(size_t size) {
  if (size <= free_size_) return free_;
  // A line larger than a quarter block gets a block of its own, so that little is wasted.
  size_t block_size = size > kBlockSize / 4 ? (size + kHugePage - 1) / kHugePage * kHugePage
                                            : kBlockSize;
  char* block = static_cast<char*>(std::aligned_alloc(kHugePage, block_size));
  if (block == nullptr) throw std::bad_alloc();
  // First touch of fresh memory is costly in small pages; huge pages make it cheap.
  madvise(block, block_size, MADV_HUGEPAGE);
  blocks_.emplace_back(block);
  if (block_size == kBlockSize) {
    free_ = block;
    free_size_ = block_size;
  }
  return block;
}

void RowLineList::Add(std::string_view line) {
  char* at = Reserve(line.size());
  if (!line.empty()) std::memcpy(at, line.data(), line.size());
  lines_.emplace_back(at, line.size());
  if (at == free_) {
    free_ += line.size();
    free_size_ -= line.size();
  }
}
