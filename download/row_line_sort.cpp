#include "download/row_line_sort.h"

#include <langinfo.h>
#include <unicode/ucnv.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "app/run_state.h"

namespace {

using Handle = RowLineList::Handle;

// "de_DE.UTF-8@euro" -> "de_DE"; the C and POSIX locales take the root collation.
std::string IcuLocaleName(const char* posix_name) {
  std::string name = posix_name == nullptr ? "" : posix_name;
  name = name.substr(0, name.find_first_of(".@"));
  if (name == "C" || name == "POSIX") return "";
  return name;
}

bool ReadsAsUtf8(const char* codeset) {
  return codeset == nullptr || std::strcmp(codeset, "UTF-8") == 0 ||
         std::strcmp(codeset, "ANSI_X3.4-1968") == 0;
}

void Check(UErrorCode status) {
  if (U_FAILURE(status)) throw std::runtime_error(u_errorName(status));
}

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
  std::thread back;
  if (front < total) back = std::thread(merge_back);
  size_t i = 0;
  size_t j = 0;
  for (size_t k = 0; k < front; ++k) {
    if (j == b.size() || (i < a.size() && !collator.Less(b[j], a[i]))) {
      out[k] = a[i++];
    } else {
      out[k] = b[j++];
    }
  }
  if (back.joinable()) back.join();
}

// Merges sorted runs pairwise, level by level, until one run is left.
RowLineList::Run MergeRuns(std::vector<RowLineList::Run>& runs, LineCollator& collator) {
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
  LineCollator second;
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

}  // namespace

LineCollator::LineCollator() {
  UErrorCode status = U_ZERO_ERROR;
  const char* codeset = nl_langinfo(CODESET);
  if (!ReadsAsUtf8(codeset)) {
    converter_ = ucnv_open(codeset, &status);
    Check(status);
  }
  collator_ = ucol_open(IcuLocaleName(std::setlocale(LC_COLLATE, nullptr)).c_str(), &status);
  Check(status);
  ucol_setStrength(collator_, UCOL_SECONDARY);
  ucol_setAttribute(collator_, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
  Check(status);
}

LineCollator::~LineCollator() {
  ucol_close(collator_);
  if (converter_ != nullptr) ucnv_close(converter_);
}

void LineCollator::Decode(std::string_view line, std::u16string& out) {
  out.resize(line.size() * 2 + 2);
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = ucnv_toUChars(converter_, out.data(), static_cast<int32_t>(out.size()), line.data(),
                            static_cast<int32_t>(line.size()), &status);
  out.resize(U_SUCCESS(status) ? static_cast<size_t>(n) : 0);
}

int LineCollator::Compare(std::string_view a, std::string_view b) {
  UErrorCode status = U_ZERO_ERROR;
  if (converter_ == nullptr) {
    return ucol_strcollUTF8(collator_, a.data(), static_cast<int32_t>(a.size()), b.data(),
                            static_cast<int32_t>(b.size()), &status);
  }
  Decode(a, a_);
  Decode(b, b_);
  return ucol_strcoll(collator_, a_.data(), static_cast<int32_t>(a_.size()), b_.data(),
                      static_cast<int32_t>(b_.size()));
}

RunSorter::~RunSorter() { Stop(); }

void RunSorter::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finishing_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void RunSorter::Submit(std::span<Handle> run) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(run);
  }
  if (!thread_.joinable()) thread_ = std::thread(&RunSorter::Work, this);
  wake_.notify_one();
}

size_t RunSorter::Finish() {
  Stop();
  if (failure_) std::rethrow_exception(failure_);
  return sorted_;
}

void RunSorter::Work() {
  try {
    LineCollator collator;
    for (;;) {
      std::span<Handle> run;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return finishing_ || !queue_.empty(); });
        // At the end the rest is left to the caller, who sorts it on both cores.
        if (finishing_ || queue_.empty()) return;
        run = queue_.front();
        queue_.pop_front();
      }
      std::sort(run.begin(), run.end(), [&](Handle a, Handle b) { return collator.Less(a, b); });
      std::lock_guard<std::mutex> lock(mutex_);
      ++sorted_;
    }
  } catch (...) {
    failure_ = std::current_exception();
  }
}

void StartSortingRowLines(RunState& state) {
  state.RowLines.OnFullRun([&state](std::span<Handle> run) { state.rowLineSorter.Submit(run); });
}

void SortRowLines(RunState& state) {
  std::vector<RowLineList::Run>& runs = state.RowLines.Runs();
  const size_t sorted = state.rowLineSorter.Finish();
  if (state.RowLines.Count() < 2) return;
  LineCollator collator;
  // The runs not sorted yet, shared out between this thread and a second one.
  auto sort_every_other = [&](size_t first, LineCollator& with) {
    for (size_t r = first; r < runs.size(); r += 2) {
      std::sort(runs[r].begin(), runs[r].end(),
                [&](Handle a, Handle b) { return with.Less(a, b); });
    }
  };
  if (runs.size() - sorted > 1) {
    std::exception_ptr failure;
    std::thread second([&] {
      try {
        LineCollator own;
        sort_every_other(sorted + 1, own);
      } catch (...) {
        failure = std::current_exception();
      }
    });
    sort_every_other(sorted, collator);
    second.join();
    if (failure) std::rethrow_exception(failure);
  } else {
    sort_every_other(sorted, collator);
  }
  if (runs.size() > 1) {
    RowLineList::Run merged = MergeRuns(runs, collator);
    runs.clear();
    runs.push_back(std::move(merged));
  }
}
