#pragma once
// The list of row lines of one process: lines are kept in the order they are added, each
// an independent copy; nothing is merged or removed. The bytes of all lines live in a few
// large blocks, each line behind its length, so that a line costs its bytes, one or two
// bytes of length and one pointer, and a million lines no more allocations than blocks.
//
// The lines are held in runs of kRunSize in list order. A full run no longer changes, so
// it can be handed to a listener (the sort) while lines are still being added.

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

class RowLineList {
 public:
  // Points at a line's length, which its bytes follow.
  using Handle = const unsigned char*;
  using Run = std::vector<Handle>;
  static constexpr size_t kRunSize = size_t{1} << 16;

  RowLineList() = default;
  RowLineList(const RowLineList&) = delete;
  RowLineList& operator=(const RowLineList&) = delete;

  void Add(std::string_view line);
  size_t Count() const { return count_; }
  std::string_view operator[](size_t index) const;
  static std::string_view View(Handle handle);

  // Called with every run that has become full; its handles may be reordered in place.
  void OnFullRun(std::function<void(std::span<Handle>)> listener) {
    listener_ = std::move(listener);
  }
  // The runs in list order, for the sort. All but the last hold kRunSize lines, until the
  // sort leaves one run.
  std::vector<Run>& Runs() { return runs_; }
  const std::vector<Run>& Runs() const { return runs_; }

 private:
  struct BlockDeleter {
    void operator()(unsigned char* block) const;
  };
  unsigned char* Reserve(size_t size);

  std::vector<std::unique_ptr<unsigned char, BlockDeleter>> blocks_;
  unsigned char* free_ = nullptr;
  size_t free_size_ = 0;
  std::vector<Run> runs_;
  size_t count_ = 0;
  std::function<void(std::span<Handle>)> listener_;
};
