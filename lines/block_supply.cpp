/*
 * Hands out blocks aligned to their size (up to a huge page), with huge pages requested for blocks
 * of at least one, and keeps one more block allocated and touched ahead on a thread of its own.
 * The first Take allocates on the spot and starts the thread; every later Take waits under the
 * mutex for the ready block, empties the slot and notifies, which wakes Prepare to make the next
 * one. A failed allocation on the thread is recorded and ends it. The destructor stops and joins
 * the thread, then frees a block still waiting.
 */
#include "lines/block_supply.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace {

constexpr size_t kSmallPage = 4096;

// One write per 4096-byte page makes the kernel map and clear every page here, on this thread: 512
// writes for a 2 MiB block. The volatile store keeps the writes from being dropped.
void Touch(unsigned char* block, size_t size) {
  for (size_t at = 0; at < size; at += kSmallPage) {
    static_cast<volatile unsigned char*>(block)[at] = 0;
  }
}

}  // namespace

unsigned char* AllocateBlock(size_t size, size_t alignment) {
  auto* block = static_cast<unsigned char*>(std::aligned_alloc(alignment, size));
  if (block == nullptr) throw std::bad_alloc();
  // First touch of fresh memory is costly in small pages; huge pages make it cheap.
  if (size >= kHugePage) madvise(block, size, MADV_HUGEPAGE);
  return block;
}

BlockSupply::BlockSupply(size_t block_size) : block_size_(block_size) {}

BlockSupply::~BlockSupply() {
  if (thread_.joinable()) {
    thread_.request_stop();
    thread_.join();
  }
  // After the join nothing writes ready_ any more; it is null when no block is waiting, and
  // freeing null does nothing.
  std::free(ready_);
}

unsigned char* BlockSupply::Take() {
  if (!thread_.joinable()) {
    unsigned char* first = AllocateBlock(block_size_, BlockAlignment(block_size_));
    // Started only after the first block, so Prepare finds the slot empty and prepares the second
    // block at once.
    thread_ = std::jthread([this](std::stop_token stop) { Prepare(stop); });
    return first;
  }
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return ready_ != nullptr || out_of_memory_; });
  // Woken with no block means the thread failed to allocate.
  if (ready_ == nullptr) throw std::bad_alloc();
  unsigned char* block = ready_;
  ready_ = nullptr;
  changed_.notify_all();
  return block;
}

void BlockSupply::Prepare(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  // The wait returns false when a stop is requested while the slot is full; the second test ends
  // the loop when stop and empty slot coincide.
  while (changed_.wait(lock, stop, [this] { return ready_ == nullptr; }) &&
         !stop.stop_requested()) {
    // Allocating and touching happen without the mutex.
    lock.unlock();
    unsigned char* block = nullptr;
    try {
      block = AllocateBlock(block_size_, BlockAlignment(block_size_));
      Touch(block, block_size_);
    } catch (const std::bad_alloc&) {
    }
    lock.lock();
    ready_ = block;
    out_of_memory_ = block == nullptr;
    changed_.notify_all();
    // out_of_memory_ stays set, so every later Take throws instead of waiting forever.
    if (out_of_memory_) return;
  }
}
