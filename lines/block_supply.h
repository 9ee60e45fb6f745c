#pragma once
// Fresh blocks for the bytes of row lines, made ready by a thread of their own. The first
// touch of fresh memory is where the kernel clears its pages; done here, the thread that
// adds the lines (the row line worker) does not pay for it.
//
// One block is kept ready ahead: the thread starts when the first block is taken, which is
// allocated on the spot, and from then on prepares the next while the last one fills.
//
// Threads: Take is called by one thread at a time, the one that adds the lines; the
// supply's own thread touches only the block it prepares, handed over under the mutex, and
// is joined by the destructor.

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

inline constexpr size_t kHugePage = size_t{2} << 20;

// Blocks are aligned to their size, up to a huge page.
constexpr size_t BlockAlignment(size_t block_size) { return std::min(block_size, kHugePage); }

class BlockSupply {
 public:
  // Blocks of `block_size` bytes, a power of two.
  explicit BlockSupply(size_t block_size);
  ~BlockSupply();
  BlockSupply(const BlockSupply&) = delete;
  BlockSupply& operator=(const BlockSupply&) = delete;

  size_t BlockSize() const { return block_size_; }
  // A block that the caller then owns and frees with std::free. Throws std::bad_alloc.
  unsigned char* Take();

 private:
  void Prepare(std::stop_token stop);

  const size_t block_size_;
  std::mutex mutex_;
  std::condition_variable_any changed_;
  unsigned char* ready_ = nullptr;
  bool out_of_memory_ = false;
  // Last member: the thread ends before what it uses goes.
  std::jthread thread_;
};

// A block of `size` bytes aligned to `alignment`, on huge pages where they are available,
// not yet touched. Throws std::bad_alloc.
unsigned char* AllocateBlock(size_t size, size_t alignment);
