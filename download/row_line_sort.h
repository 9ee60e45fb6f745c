#pragma once
// The row lines of a run together with their sort. Both cores take part: while rows are
// still fetched, every full run of lines is sorted on a second thread; at the end the rest
// is sorted and the runs are merged. The order is that of LineCollator; lines that compare
// equal stand together in an order that is not defined.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <thread>

#include "download/line_collator.h"
#include "download/line_source.h"
#include "download/row_line_list.h"

class RowLineStore final : public LineSource {
 public:
  RowLineStore();
  ~RowLineStore() override;
  RowLineStore(const RowLineStore&) = delete;
  RowLineStore& operator=(const RowLineStore&) = delete;

  // Called once before the first line: full runs are sorted from then on.
  void StartSorting(const CollationSettings& settings);
  // Appends a copy of `line`.
  void Add(std::string_view line) {
    record_bytes_ += RecordSize(line);
    lines_.Add(line);
  }
  uint64_t Count() const { return lines_.Count(); }
  // Sorts all lines; rethrows what stopped the sorting thread.
  void Sort();
  // The lines in list order: sorted after Sort.
  bool ForEachLine(const std::function<bool(std::string_view line)>& sink) override;
  uint64_t RecordBytes() const override { return record_bytes_; }

 private:
  void Submit(std::span<RowLineList::Handle> run);
  void SortQueuedRuns();
  // Ends the thread; runs still queued stay unsorted. Returns how many runs, from the first
  // on, it sorted.
  size_t StopSorting();

  RowLineList lines_;
  uint64_t record_bytes_ = 0;
  std::optional<CollationSettings> settings_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::span<RowLineList::Handle>> queue_;
  bool finishing_ = false;
  size_t sorted_ = 0;
  std::exception_ptr failure_;
  // Last member: the thread ends before anything it uses goes.
  std::jthread thread_;
};
