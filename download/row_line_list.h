#pragma once
// The list of row lines of one process: lines are kept in the order they are added, each
// an independent copy; nothing is merged or removed. The bytes of all lines live in a few
// large blocks, so that a million lines cost a million copies and no more allocations
// than the blocks.

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

class RowLineList {
 public:
  RowLineList() = default;
  RowLineList(const RowLineList&) = delete;
  RowLineList& operator=(const RowLineList&) = delete;

  void Add(std::string_view line);
  size_t Count() const { return lines_.size(); }
  std::string_view operator[](size_t index) const { return lines_[index]; }
  // The lines in list order, to be reordered in place by the sort.
  std::vector<std::string_view>& Lines() { return lines_; }
  const std::vector<std::string_view>& Lines() const { return lines_; }

 private:
  struct BlockDeleter {
    void operator()(char* block) const;
  };
  char* Reserve(size_t size);

  std::vector<std::unique_ptr<char, BlockDeleter>> blocks_;
  char* free_ = nullptr;
  size_t free_size_ = 0;
  std::vector<std::string_view> lines_;
};
