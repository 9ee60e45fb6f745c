/*
 * Runs one worker thread, started by the first SortRun or Spill, which takes tasks from a queue
 * guarded by mutex_. A task either sorts one run in place or writes a whole batch as a run file.
 * Spill blocks until the previous batch is written, so the worker holds at most one batch. Finish
 * wakes the worker, which then drops the runs still waiting but still writes queued batches;
 * Finish joins it and rethrows any error other than a spill failure. When the worker stops for any
 * reason it sets failed_, and further tasks are ignored.
 */
#include "download/run_sorter.h"

#include "download/k_way_merge.h"
#include "download/run_sort.h"

namespace {

// Run files merged into one when there are this many: bounds the open files and the
// read buffers of the final merge.
constexpr size_t kMaxRunFiles = 256;

}  // namespace

RunSorter::RunSorter(const CollationSettings& settings, std::string spill_directory,
                     size_t file_buffer_size)
    : settings_(settings),
      spill_directory_(std::move(spill_directory)),
      file_buffer_size_(file_buffer_size) {}

RunSorter::~RunSorter() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finishing_ = true;
    // Clearing the queue makes the worker return at its next wake instead of sorting runs.
    queue_.clear();
  }
  wake_.notify_one();
}

void RunSorter::SortRun(RowLineList::Run& run) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (failed_) return;
  queue_.push_back(Task{&run, nullptr});
  // The thread starts lazily, so a sorter that is never given work starts none.
  if (!thread_.joinable()) thread_ = std::jthread([this] { Work(); });
  wake_.notify_one();
}

void RunSorter::Spill(std::unique_ptr<RowLineList> batch) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Waits for the previous batch to be written, or gives up once the worker has stopped, in which
  // case this batch is dropped.
  spilled_.wait(lock, [&] { return !spilling_ || failed_; });
  if (failed_) return;
  spilling_ = true;
  queue_.push_back(Task{nullptr, std::move(batch)});
  if (!thread_.joinable()) thread_ = std::jthread([this] { Work(); });
  wake_.notify_one();
}

void RunSorter::Finish() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finishing_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
  if (error_) std::rethrow_exception(error_);
}

void RunSorter::Work() {
  try {
    LineCollator collator(settings_);
    for (;;) {
      Task task;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return finishing_ || !queue_.empty(); });
        // Finishing with an empty queue ends the loop normally; failed_ is still set below, so
        // later tasks are refused.
        if (queue_.empty()) return;
        task = std::move(queue_.front());
        queue_.pop_front();
        // At the end the runs still waiting are left to the caller, who sorts them on
        // both cores; a batch to be written sorts its own.
        if (finishing_ && task.run != nullptr) continue;
      }
      Do(task, collator);
    }
  } catch (const SpillError& error) {
    failure_ = error.Failure();
  } catch (...) {
    error_ = std::current_exception();
  }
  // Clearing the queue and notifying spilled_ release a caller blocked in Spill, whatever the
  // reason the worker stopped.
  std::lock_guard<std::mutex> lock(mutex_);
  failed_ = true;
  queue_.clear();
  spilled_.notify_all();
}

void RunSorter::Do(Task& task, LineCollator& collator) {
  if (task.run != nullptr) {
    // Learned from the first run or batch handled, then used for every later one, so the keys in
    // all run files compare alike.
    if (!abbreviator_) abbreviator_ = LearnAbbreviator(collator, *task.run);
    ::SortRun(*task.run, collator, *abbreviator_);
    return;
  }
  WriteBatch(*task.batch, collator);
  // The batch's memory is given back before the next batch may be handed over.
  task.batch.reset();
  std::lock_guard<std::mutex> lock(mutex_);
  spilling_ = false;
  spilled_.notify_all();
}

void RunSorter::WriteBatch(RowLineList& batch, LineCollator& collator) {
  if (!abbreviator_) abbreviator_ = LearnAbbreviator(collator, batch.Runs().front());
  std::vector<MemoryRunSource> sources;
  for (RowLineList::Run& run : batch.Runs()) {
    // Runs not sorted yet, such as a last run that never filled, are sorted here before the merge.
    if (!run.sorted) ::SortRun(run, collator, *abbreviator_);
    sources.emplace_back(run.entries);
  }
  std::vector<MergeSource*> heads;
  for (MemoryRunSource& source : sources) heads.push_back(&source);
  auto file = std::make_unique<RunFile>(spill_directory_, file_buffer_size_);
  MergeSources(heads, collator, [&](uint64_t key, std::string_view line) {
    file->Append(key, line);
    return true;
  });
  file->Flush();
  files_.push_back(std::move(file));
  // Merging at 256 files leaves one, so files_ never holds more than 256 and the final merge opens
  // no more than that.
  if (files_.size() >= kMaxRunFiles) MergeRunFiles(collator);
}

void RunSorter::MergeRunFiles(LineCollator& collator) {
  std::vector<RunFileReader> readers;
  readers.reserve(files_.size());
  for (const std::unique_ptr<RunFile>& file : files_)
    readers.emplace_back(*file, file_buffer_size_);
  std::vector<MergeSource*> heads;
  for (RunFileReader& reader : readers) heads.push_back(&reader);
  auto merged = std::make_unique<RunFile>(spill_directory_, file_buffer_size_);
  MergeSources(heads, collator, [&](uint64_t key, std::string_view line) {
    merged->Append(key, line);
    return true;
  });
  merged->Flush();
  // The readers refer to the old files, so they must go before the files do.
  readers.clear();
  files_.clear();
  files_.push_back(std::move(merged));
}
