#pragma once
// Ordering of the row lines: whole lines under the collation of the user's locale
// (LC_COLLATE), letter case ignored, accents and punctuation counting. The bytes of the
// lines are never changed; they are decoded for the comparison only.
//
// Both cores take part: while rows are still fetched, every full run of lines is sorted
// on a second thread; at the end the rest is sorted and the runs are merged.

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>

#include "download/row_line_list.h"

struct RunState;
struct UCollator;
struct UConverter;

// A collator for the locale of LC_COLLATE, for lines in the character set of the locale.
// One instance serves one thread.
class LineCollator {
 public:
  LineCollator();
  ~LineCollator();
  LineCollator(const LineCollator&) = delete;
  LineCollator& operator=(const LineCollator&) = delete;

  // Negative, zero or positive as line `a` sorts before, with or after line `b`.
  int Compare(std::string_view a, std::string_view b);
  bool Less(RowLineList::Handle a, RowLineList::Handle b) {
    return Compare(RowLineList::View(a), RowLineList::View(b)) < 0;
  }

 private:
  void Decode(std::string_view line, std::u16string& out);

  UCollator* collator_ = nullptr;
  // Null for UTF-8 (and ASCII), which the collator reads directly.
  UConverter* converter_ = nullptr;
  std::u16string a_;
  std::u16string b_;
};

// Sorts the full runs of a RowLineList on a thread of its own as they come.
class RunSorter {
 public:
  RunSorter() = default;
  ~RunSorter();
  RunSorter(const RunSorter&) = delete;
  RunSorter& operator=(const RunSorter&) = delete;

  void Submit(std::span<RowLineList::Handle> run);
  // Waits for the thread; returns how many of the submitted runs, from the first on, are
  // sorted. Rethrows what stopped the thread.
  size_t Finish();

 private:
  void Work();
  // Ends the thread; runs still queued stay unsorted.
  void Stop();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::span<RowLineList::Handle>> queue_;
  bool finishing_ = false;
  size_t sorted_ = 0;
  std::exception_ptr failure_;
  std::thread thread_;
};

// Lets the runs of RowLines be sorted while they are filled; called before the first row.
void StartSortingRowLines(RunState& state);

// Sorts RowLines in place into ascending collation order.
void SortRowLines(RunState& state);
