#include "download/row_line_list.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr size_t kHugePage = 2 * 1024 * 1024;
constexpr size_t kBlockSize = kHugePage;
constexpr size_t kMaxLengthBytes = 10;

// The length in 7-bit groups, low group first; the high bit says another group follows.
size_t PutLength(size_t length, unsigned char* at) {
  size_t n = 0;
  while (length >= 0x80) {
    at[n++] = static_cast<unsigned char>(length | 0x80);
    length >>= 7;
  }
  at[n++] = static_cast<unsigned char>(length);
  return n;
}

}  // namespace

void RowLineList::BlockDeleter::operator()(unsigned char* block) const { std::free(block); }

std::string_view RowLineList::View(Handle handle) {
  size_t length = 0;
  int shift = 0;
  while (*handle & 0x80) {
    length |= static_cast<size_t>(*handle++ & 0x7F) << shift;
    shift += 7;
  }
  length |= static_cast<size_t>(*handle++) << shift;
  return {reinterpret_cast<const char*>(handle), length};
}

std::string_view RowLineList::operator[](size_t index) const {
  const Run& first = runs_.front();
  if (index < first.size()) return View(first[index]);
  index -= first.size();
  return View(runs_[1 + index / kRunSize][index % kRunSize]);
}

unsigned char* RowLineList::Reserve(size_t size) {
  if (size <= free_size_) return free_;
  // A line larger than a quarter block gets a block of its own, so that little is wasted.
  const bool own_block = size > kBlockSize / 4;
  size_t block_size = own_block ? (size + kHugePage - 1) / kHugePage * kHugePage : kBlockSize;
  auto* block = static_cast<unsigned char*>(std::aligned_alloc(kHugePage, block_size));
  if (block == nullptr) throw std::bad_alloc();
  // First touch of fresh memory is costly in small pages; huge pages make it cheap.
  madvise(block, block_size, MADV_HUGEPAGE);
  blocks_.emplace_back(block);
  if (!own_block) {
    free_ = block;
    free_size_ = block_size;
  }
  return block;
}

void RowLineList::Add(std::string_view line) {
  unsigned char* at = Reserve(line.size() + kMaxLengthBytes);
  size_t header = PutLength(line.size(), at);
  if (!line.empty()) std::memcpy(at + header, line.data(), line.size());
  if (at == free_) {
    free_ += header + line.size();
    free_size_ -= header + line.size();
  }
  if (runs_.empty() || runs_.back().size() == kRunSize) {
    runs_.emplace_back();
    runs_.back().reserve(kRunSize);
  }
  Run& run = runs_.back();
  run.push_back(at);
  ++count_;
  if (run.size() == kRunSize && listener_) listener_(run);
}
