#pragma once
// Wiping memory that held a secret (the database password), so that the secret lives in
// the process no longer than it is needed and no core dump shows it. A std::string leaves
// copies where it grows or moves: its short-string buffer keeps the bytes after a move,
// and a reallocation frees the old buffer as it stands. Hence a secret text is wiped over
// its whole capacity, and a container of secrets gets an allocator that wipes what it
// gives back.

#include <cstddef>
#include <memory>
#include <string>

// Zeroes the bytes in a way the compiler cannot drop as a dead store.
void WipeBytes(void* data, size_t size);

// Zeroes the whole buffer of `text`, its short-string buffer included, and empties it.
void WipeText(std::string& text);

// Wipes the text when it goes out of scope, on every way out of a block.
class WipeOnExit {
 public:
  explicit WipeOnExit(std::string& text) : text_(text) {}
  ~WipeOnExit() { WipeText(text_); }
  WipeOnExit(const WipeOnExit&) = delete;
  WipeOnExit& operator=(const WipeOnExit&) = delete;

 private:
  std::string& text_;
};

// The standard allocator, zeroing every block before it is freed: what a growing vector
// leaves behind holds no copy.
template <typename T>
struct WipingAllocator {
  using value_type = T;
  WipingAllocator() = default;
  template <typename U>
  WipingAllocator(const WipingAllocator<U>&) noexcept {}
  T* allocate(size_t n) { return std::allocator<T>().allocate(n); }
  void deallocate(T* p, size_t n) noexcept {
    WipeBytes(p, n * sizeof(T));
    std::allocator<T>().deallocate(p, n);
  }
  template <typename U>
  bool operator==(const WipingAllocator<U>&) const noexcept {
    return true;
  }
};
