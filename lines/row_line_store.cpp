/*
 * Gathers row lines and hands them out in collation order. Before StartSorting lines only go into
 * one list; after it each full run is queued to a SortingThread, and a list holding half the
 * memory budget is handed to that thread whole and replaced by a fresh one drawing on the block
 * supply. Sort waits for the thread, takes its abbreviator or learns one from the first run, and
 * sorts the remaining runs on two threads. ForEachLine merges run files and runs in memory. The
 * first failure is kept and returned by Add, Sort and ForEachLine from then on.
 */
#include "lines/row_line_store.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <thread>
#include <vector>

#include "lines/abbreviated_key.h"
#include "lines/block_supply.h"
#include "lines/k_way_merge.h"
#include "lines/line_collator.h"
#include "lines/row_line_list.h"
#include "lines/run_file.h"
#include "lines/sorted_run.h"
#include "lines/sorting_thread.h"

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
  // A 16 MiB budget gives 16 KiB buffers; small budgets are held at 4096 bytes, large ones at 1
  // MiB.
  return static_cast<size_t>(std::clamp<uint64_t>(budget / 1024, 4096, size_t{1} << 20));
}

}  // namespace

RowLineStore::RowLineStore() : lines_(std::make_unique<RowLineList>()) {}

RowLineStore::~RowLineStore() = default;

void RowLineStore::StartSorting(const CollationSettings& settings, SortMemory memory) {
  settings_ = std::make_unique<CollationSettings>(settings);
  memory_ = std::move(memory);
  // Half the budget for a batch in memory; the min keeps the value within size_t.
  batch_bytes_ = static_cast<size_t>(std::min<uint64_t>(memory_.budget / 2, SIZE_MAX));
  file_buffer_ = FileBufferFor(memory_.budget);
  block_supply_ = std::make_unique<BlockSupply>(BlockSizeFor(batch_bytes_));
  // Only an empty list is swapped for one on the supply; lines added before keep their own blocks.
  if (lines_->Count() == 0) lines_ = std::make_unique<RowLineList>(*block_supply_);
  sorter_ = std::make_unique<SortingThread>(settings, memory_.spill_directory, file_buffer_);
}

IoStatus RowLineStore::TakeFailure() {
  // The sorter's failure is taken once and then kept.
  if (failure_.ok()) failure_ = sorter_->Failure();
  return failure_;
}

IoStatus RowLineStore::Add(std::string_view line) {
  if (!failure_.ok()) return failure_;
  const bool full_run = lines_->Add(line);
  totals_.Add(line);
  // Without StartSorting lines only accumulate.
  if (!sorter_) return IoStatus();
  // The queued run is full and no longer changes.
  if (full_run) sorter_->Queue(lines_->Runs().back());
  // HeldBytes counts whole blocks and entry capacity, so a batch is handed over once its memory
  // reaches the limit.
  if (lines_->HeldBytes() >= batch_bytes_) {
    sorter_->Spill(std::move(lines_));
    lines_ = std::make_unique<RowLineList>(*block_supply_);
  }
  if (sorter_->Failed()) {
    // Finished before the failure is read, so the thread is idle when the store reports it.
    sorter_->Finish();
    return TakeFailure();
  }
  return IoStatus();
}

IoStatus RowLineStore::Sort() {
  if (!failure_.ok()) return failure_;
  if (sorter_) {
    sorter_->Finish();
    if (IoStatus failed = TakeFailure(); !failed.ok()) return failed;
    if (sorter_->Abbreviator()) {
      abbreviator_ = std::make_unique<KeyAbbreviator>(*sorter_->Abbreviator());
    }
  }
  // Nothing to sort when Count() is below two or every line has gone to the sorter.
  if (Count() < 2 || lines_->Count() == 0) return IoStatus();
  if (!settings_) throw std::logic_error("row lines sorted without collation settings");
  if (!abbreviator_) {
    LineCollator collator(*settings_);
    // Learned from the first run of the list in memory.
    abbreviator_ =
        std::make_unique<KeyAbbreviator>(LearnAbbreviator(collator, lines_->Runs().front()));
  }
  SortUnsortedRuns();
  return IoStatus();
}

// The runs not sorted yet, shared out between this thread and a second one.
void RowLineStore::SortUnsortedRuns() {
  std::vector<SortedRun*> unsorted;
  for (SortedRun& run : lines_->Runs()) {
    if (!run.sorted) unsorted.push_back(&run);
  }
  auto sort_every_other = [&](size_t first, LineCollator& with) {
    // Even positions go to this thread, odd ones to the second.
    for (size_t r = first; r < unsorted.size(); r += 2) SortRun(*unsorted[r], with, *abbreviator_);
  };
  LineCollator collator(*settings_);
  if (unsorted.size() < 2) {
    sort_every_other(0, collator);
    return;
  }
  std::exception_ptr failure;
  {
    // A collator of its own, since a LineCollator serves one thread.
    std::jthread second([&] {
      try {
        LineCollator own(*settings_);
        sort_every_other(1, own);
      } catch (...) {
        failure = std::current_exception();
      }
    });
    // Leaving the block joins the second thread before its failure is read.
    sort_every_other(0, collator);
  }
  // An exception on the second thread is raised here, on the caller's thread.
  if (failure) std::rethrow_exception(failure);
}

IoStatus RowLineStore::ForEachLine(const std::function<bool(std::string_view line)>& sink) {
  if (!failure_.ok()) return failure_;
  // Run files hold the earlier lines, so they come first among equal ones.
  std::vector<std::unique_ptr<MergeSource>> sources;
  if (sorter_) {
    for (const std::unique_ptr<RunFile>& file : sorter_->RunFiles()) {
      sources.push_back(std::make_unique<RunFileReader>(*file, file_buffer_));
    }
  }
  for (const SortedRun& run : lines_->Runs()) {
    sources.push_back(std::make_unique<SortedRunSource>(run.entries));
  }
  IoStatus read;
  // One source is already in order, so it is read straight through without a collator.
  if (sources.size() == 1) {
    MergeSource& only = *sources.front();
    while (only.Next() && sink(only.line)) {
    }
    read = only.status();
  } else if (!sources.empty()) {
    std::vector<MergeSource*> heads;
    for (const std::unique_ptr<MergeSource>& source : sources) heads.push_back(source.get());
    // Merging compares lines, which needs the settings from StartSorting.
    if (!settings_) throw std::logic_error("row lines merged without collation settings");
    LineCollator collator(*settings_);
    read =
        MergeSources(heads, collator, [&](uint64_t, std::string_view line) { return sink(line); });
  }
  // A read failure is kept, so later calls return it at once.
  if (!read.ok()) failure_ = read;
  return read;
}
