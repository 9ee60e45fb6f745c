/*
 * Keeps the row lines in a RowLineList and, once StartSorting has been called, hands full runs and
 * whole batches to a RunSorter thread, which sorts runs and writes batches as run files. Sort
 * joins that thread, takes over its abbreviated-key scheme and sorts the runs left in memory on
 * two threads. ForEachLine then merges the run files and the memory runs into one ordered stream.
 * A spill failure from either thread is kept in failure_, after which Add, Sort and ForEachLine
 * all return false.
 */
#include "download/row_line_sort.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <thread>
#include <vector>

#include "download/k_way_merge.h"
#include "download/run_sort.h"

namespace {

constexpr size_t kSmallestBlock = size_t{64} << 10;

// Blocks of at most an eighth of a batch, so that a batch is not mostly its last block.
size_t BlockSizeFor(size_t batch_bytes) {
  size_t size = RowLineList::kLargestBlock;
  while (size > kSmallestBlock && size > batch_bytes / 8) size /= 2;
  return size;
}

// Buffers of run files: a thousandth of the budget, so that even the 256 files of a merge
// pass take no more than a quarter of it.
size_t FileBufferFor(uint64_t budget) {
  // A budget of 64 MiB gives 64 KiB buffers, and 256 of them take 16 MiB, a quarter. The default
  // budget hits the 1 MiB cap, and a budget under 4 MiB gets the 4096-byte floor.
  return static_cast<size_t>(std::clamp<uint64_t>(budget / 1024, 4096, size_t{1} << 20));
}

}  // namespace

RowLineStore::RowLineStore() : lines_(std::make_unique<RowLineList>()) {}

RowLineStore::~RowLineStore() = default;

void RowLineStore::StartSorting(const CollationSettings& settings, SortMemory memory) {
  settings_ = settings;
  memory_ = std::move(memory);
  // Half the budget per batch, because a batch being written by the sorter and the one filling may
  // both be held. The default budget gives a limit no batch reaches.
  batch_bytes_ = static_cast<size_t>(std::min<uint64_t>(memory_.budget / 2, SIZE_MAX));
  file_buffer_ = FileBufferFor(memory_.budget);
  block_supply_.emplace(BlockSizeFor(batch_bytes_));
  // Lines already added keep the list they were made in; only an empty list is replaced, so that
  // its blocks come from the supply.
  if (lines_->Count() == 0) lines_ = std::make_unique<RowLineList>(*block_supply_);
  sorter_ = std::make_unique<RunSorter>(settings, memory_.spill_directory, file_buffer_);
}

bool RowLineStore::TakeFailure() {
  if (sorter_->Failure()) failure_ = sorter_->Failure();
  return failure_.has_value();
}

bool RowLineStore::Add(std::string_view line) {
  if (failure_) return false;
  const bool full_run = lines_->Add(line);
  ++count_;
  record_bytes_ += RecordSize(line);
  // Without StartSorting the lines are only kept, never sorted or spilled, and Sort throws once
  // there are two or more.
  if (!sorter_) return true;
  if (full_run) sorter_->SortRun(lines_->Runs().back());
  if (lines_->HeldBytes() >= batch_bytes_) {
    // Spill waits until any earlier batch is written, so at most two batches are held at a time.
    sorter_->Spill(std::move(lines_));
    lines_ = std::make_unique<RowLineList>(*block_supply_);
  }
  // Finish joins the thread and rethrows an error other than a spill failure; a spill failure
  // becomes failure_, and Add reports false.
  if (sorter_->Failed()) {
    sorter_->Finish();
    return !TakeFailure();
  }
  return true;
}

bool RowLineStore::Sort() {
  if (failure_) return false;
  if (sorter_) {
    sorter_->Finish();
    if (TakeFailure()) return false;
    // The runs in memory must use the thread's abbreviated keys, since the merge compares their
    // keys with those stored in the run files.
    if (sorter_->Abbreviator()) abbreviator_ = sorter_->Abbreviator();
  }
  // Nothing to sort: at most one line, or every line is already in run files.
  if (count_ < 2 || lines_->Count() == 0) return true;
  if (!settings_) throw std::logic_error("row lines sorted without collation settings");
  if (!abbreviator_) {
    LineCollator collator(*settings_);
    // Learned here only when the thread never sorted anything.
    abbreviator_ = LearnAbbreviator(collator, lines_->Runs().front());
  }
  SortUnsortedRuns();
  return true;
}

// The runs not sorted yet, shared out between this thread and a second one.
void RowLineStore::SortUnsortedRuns() {
  std::vector<RowLineList::Run*> unsorted;
  for (RowLineList::Run& run : lines_->Runs()) {
    if (!run.sorted) unsorted.push_back(&run);
  }
  // Even positions on this thread, odd ones on the second; the runs are disjoint, so no lock is
  // needed.
  auto sort_every_other = [&](size_t first, LineCollator& with) {
    for (size_t r = first; r < unsorted.size(); r += 2) SortRun(*unsorted[r], with, *abbreviator_);
  };
  LineCollator collator(*settings_);
  if (unsorted.size() < 2) {
    sort_every_other(0, collator);
    return;
  }
  std::exception_ptr failure;
  {
    // Each thread sorts with its own collator. The jthread joins at the end of this block, even
    // when this thread's sorting throws, so failure is read only after the second thread is done.
    std::jthread second([&] {
      try {
        LineCollator own(*settings_);
        sort_every_other(1, own);
      } catch (...) {
        failure = std::current_exception();
      }
    });
    sort_every_other(0, collator);
  }
  if (failure) std::rethrow_exception(failure);
}

bool RowLineStore::ForEachLine(const std::function<bool(std::string_view line)>& sink) {
  if (failure_) return false;
  // Run files hold the earlier lines, so they come first among equal ones.
  std::vector<std::unique_ptr<MergeSource>> sources;
  if (sorter_) {
    for (const std::unique_ptr<RunFile>& file : sorter_->RunFiles()) {
      sources.push_back(std::make_unique<RunFileReader>(*file, file_buffer_));
    }
  }
  for (const RowLineList::Run& run : lines_->Runs()) {
    sources.push_back(std::make_unique<MemoryRunSource>(run.entries));
  }
  try {
    // A single source is already in order and needs neither a collator nor a merge.
    if (sources.size() == 1) {
      while (sources.front()->Next()) {
        if (!sink(sources.front()->line)) return false;
      }
      return true;
    }
    std::vector<MergeSource*> heads;
    for (const std::unique_ptr<MergeSource>& source : sources) heads.push_back(source.get());
    if (heads.empty()) return true;
    if (!settings_) throw std::logic_error("row lines merged without collation settings");
    LineCollator collator(*settings_);
    return MergeSources(heads, collator,
                        [&](uint64_t, std::string_view line) { return sink(line); });
  } catch (const SpillError& error) {
    failure_ = error.Failure();
    return false;
  }
}
