#pragma once
// The list of row lines of one process: lines are kept in the order they are added, each
// an independent copy; nothing is merged or removed. The bytes of all lines live in a few
// large blocks, each line behind its length, so that a line costs its bytes, one or two
// bytes of length and one pointer, and a million lines no more allocations than blocks.

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

class RowLineList {
 public:
  // Points at a line's length, which its bytes follow.
  using Handle = const unsigned char*;

  RowLineList() = default;
  RowLineList(const RowLineList&) = delete;
  RowLineList& operator=(const RowLineList&) = delete;

  void Add(std::string_view line);
  size_t Count() const { return handles_.size(); }
  std::string_view operator[](size_t index) const { return View(handles_[index]); }
  static std::string_view View(Handle handle);
  // The lines in list order, to be reordered in place by the sort.
  std::vector<Handle>& Handles() { return handles_; }
  const std::vector<Handle>& Handles() const { return handles_; }

 private:
  struct BlockDeleter {
    void operator()(unsigned char* block) const;
  };
  unsigned char* Reserve(size_t size);

  std::vector<std::unique_ptr<unsigned char, BlockDeleter>> blocks_;
  unsigned char* free_ = nullptr;
  size_t free_size_ = 0;
  std::vector<Handle> handles_;
};
