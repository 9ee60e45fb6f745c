#include "download/row_line_sort.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <vector>

namespace {

using Handle = RowLineList::Handle;

// Below this many lines a second thread costs more than it saves.
constexpr size_t kParallelMerge = size_t{1} << 14;

// Merges the sorted ranges a and b into out, a's lines first among equal ones. The front
// half of out is merged forward on this thread and the back half backward on another; a
// stable merge fixes every line's place, so the halves meet exactly.
void MergePair(std::span<const Handle> a, std::span<const Handle> b, Handle* out,
               LineCollator& collator, LineCollator& second) {
  const size_t total = a.size() + b.size();
  const size_t front = total < kParallelMerge ? total : total / 2;
  auto merge_back = [&] {
    size_t i = a.size();
    size_t j = b.size();
    for (size_t k = total; k > front; --k) {
      if (j == 0 || (i > 0 && second.Less(b[j - 1], a[i - 1]))) {
        out[k - 1] = a[--i];
      } else {
        out[k - 1] = b[--j];
      }
    }
  };
  std::jthread back;
  if (front < total) back = std::jthread(merge_back);
  size_t i = 0;
  size_t j = 0;
  for (size_t k = 0; k < front; ++k) {
    if (j == b.size() || (i < a.size() && !collator.Less(b[j], a[i]))) {
      out[k] = a[i++];
    } else {
      out[k] = b[j++];
    }
  }
}

// Merges sorted runs pairwise, level by level, until one run is left.
RowLineList::Run MergeRuns(std::vector<RowLineList::Run>& runs, const CollationSettings& settings) {
  LineCollator collator(settings);
  LineCollator second(settings);
  std::vector<size_t> bounds{0};
  RowLineList::Run from;
  from.reserve(std::accumulate(runs.begin(), runs.end(), size_t{0},
                               [](size_t n, const RowLineList::Run& r) { return n + r.size(); }));
  for (RowLineList::Run& run : runs) {
    from.insert(from.end(), run.begin(), run.end());
    bounds.push_back(from.size());
    RowLineList::Run().swap(run);
  }
  runs.clear();
  RowLineList::Run to(from.size());
  while (bounds.size() > 2) {
    std::vector<size_t> merged{0};
    for (size_t r = 0; r + 1 < bounds.size(); r += 2) {
      std::span<const Handle> a(from.data() + bounds[r], bounds[r + 1] - bounds[r]);
      if (r + 2 < bounds.size()) {
        std::span<const Handle> b(from.data() + bounds[r + 1], bounds[r + 2] - bounds[r + 1]);
        MergePair(a, b, to.data() + bounds[r], collator, second);
        merged.push_back(bounds[r + 2]);
      } else {
        std::copy(a.begin(), a.end(), to.begin() + static_cast<std::ptrdiff_t>(bounds[r]));
        merged.push_back(bounds[r + 1]);
      }
    }
    from.swap(to);
    bounds = std::move(merged);
  }
  return from;
}

void SortRun(std::span<Handle> run, LineCollator& collator) {
  std::sort(run.begin(), run.end(), [&](Handle a, Handle b) { return collator.Less(a, b); });
}

}  // namespace

RowLineStore::RowLineStore() = default;

RowLineStore::~RowLineStore() { StopSorting(); }

void RowLineStore::StartSorting(const CollationSettings& settings) {
  settings_ = settings;
  lines_.OnFullRun([this](std::span<Handle> run) { Submit(run); });
}

void RowLineStore::Submit(std::span<Handle> run) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(run);
  }
  if (!thread_.joinable()) thread_ = std::jthread([this] { SortQueuedRuns(); });
  wake_.notify_one();
}

void RowLineStore::SortQueuedRuns() {
  try {
    LineCollator collator(*settings_);
    for (;;) {
      std::span<Handle> run;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return finishing_ || !queue_.empty(); });
        // At the end the rest is left to Sort, which sorts it on both cores.
        if (finishing_) return;
        run = queue_.front();
        queue_.pop_front();
      }
      SortRun(run, collator);
      std::lock_guard<std::mutex> lock(mutex_);
      ++sorted_;
    }
  } catch (...) {
    failure_ = std::current_exception();
  }
}

size_t RowLineStore::StopSorting() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finishing_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
  return sorted_;
}

void RowLineStore::Sort() {
  const size_t sorted = StopSorting();
  if (failure_) std::rethrow_exception(failure_);
  if (lines_.Count() < 2) return;
  if (!settings_) throw std::logic_error("row lines sorted without collation settings");
  std::vector<RowLineList::Run>& runs = lines_.Runs();
  // The runs not sorted yet, shared out between this thread and a second one.
  auto sort_every_other = [&](size_t first, LineCollator& with) {
    for (size_t r = first; r < runs.size(); r += 2) SortRun(runs[r], with);
  };
  LineCollator collator(*settings_);
  if (runs.size() - sorted > 1) {
    std::exception_ptr failure;
    {
      std::jthread second([&] {
        try {
          LineCollator own(*settings_);
          sort_every_other(sorted + 1, own);
        } catch (...) {
          failure = std::current_exception();
        }
      });
      sort_every_other(sorted, collator);
    }
    if (failure) std::rethrow_exception(failure);
  } else {
    sort_every_other(sorted, collator);
  }
  if (runs.size() > 1) {
    RowLineList::Run merged = MergeRuns(runs, *settings_);
    runs.clear();
    runs.push_back(std::move(merged));
  }
}

bool RowLineStore::ForEachLine(const std::function<bool(std::string_view line)>& sink) {
  for (const RowLineList::Run& run : lines_.Runs()) {
    for (Handle handle : run) {
      if (!sink(RowLineList::View(handle))) return false;
    }
  }
  return true;
}
