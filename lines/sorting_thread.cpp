/*
 * Runs a worker thread that sorts runs and writes batches to run files while lines are still
 * added. Queue and Spill push tasks onto one deque under the mutex, and the first task starts the
 * thread. Work takes tasks in order and sorts a run in place; for a batch, it sorts the batch's
 * runs that are still unsorted, merges them into a new run file, and merges all files into one
 * once there are kMaxRunFiles. A failed write or an exception marks the thread failed and empties
 * the queue. Finish joins the thread and rethrows the exception.
 */
#include "lines/sorting_thread.h"

#include "lines/k_way_merge.h"
#include "lines/sorted_run.h"

namespace {

// Run files merged into one when there are this many: bounds the open files and the
// read buffers of the final merge.
constexpr size_t kMaxRunFiles = 256;

}  // namespace

SortingThread::SortingThread(const CollationSettings& settings, std::string spill_directory,
                             size_t file_buffer_size)
    : settings_(settings),
      spill_directory_(std::move(spill_directory)),
      file_buffer_size_(file_buffer_size) {}

// Dropping the queue makes Work return after its current task, and the jthread member joins once
// this body has ended.
SortingThread::~SortingThread() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finishing_ = true;
    queue_.clear();
  }
  wake_.notify_one();
}

void SortingThread::Queue(SortedRun& run) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (failed_) return;
  queue_.push_back(Task{&run, nullptr});
  // The thread starts lazily, so a store that never hands anything over starts no thread.
  if (!thread_.joinable()) thread_ = std::jthread([this] { Work(); });
  wake_.notify_one();
}

void SortingThread::Spill(std::unique_ptr<RowLineList> batch) {
  std::unique_lock<std::mutex> lock(mutex_);
  // spilling_ clears only after the previous batch is written and freed, so the caller fills at
  // most one new batch meanwhile.
  spilled_.wait(lock, [&] { return !spilling_ || failed_; });
  // The batch is freed here, together with its lines.
  if (failed_) return;
  spilling_ = true;
  queue_.push_back(Task{nullptr, std::move(batch)});
  if (!thread_.joinable()) thread_ = std::jthread([this] { Work(); });
  wake_.notify_one();
}

void SortingThread::Finish() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finishing_ = true;
  }
  wake_.notify_one();
  // Nothing was ever queued when the thread is not joinable: then there are no run files and no
  // abbreviator.
  if (thread_.joinable()) thread_.join();
  if (error_) std::rethrow_exception(error_);
}

void SortingThread::Work() {
  try {
    LineCollator collator(settings_);
    for (;;) {
      Task task;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return finishing_ || !queue_.empty(); });
        // This is a normal end, and it returns without reaching the failure marking below.
        if (queue_.empty()) return;
        task = std::move(queue_.front());
        queue_.pop_front();
        // At the end the runs still waiting are left to the caller, who sorts them on
        // both cores; a batch to be written sorts its own.
        if (finishing_ && task.run != nullptr) continue;
      }
      // Do runs outside the lock, so that Queue and Spill can push tasks meanwhile.
      failure_ = Do(task, collator);
      if (!failure_.ok()) break;
    }
  } catch (...) {
    error_ = std::current_exception();
  }
  // Only a failed write or an exception reaches here. The waiters on spilled_ are woken, so a
  // Spill waiting for a batch that will never be written returns.
  std::lock_guard<std::mutex> lock(mutex_);
  failed_ = true;
  queue_.clear();
  spilled_.notify_all();
}

IoStatus SortingThread::Do(Task& task, LineCollator& collator) {
  if (task.run != nullptr) {
    // Whichever task comes first, a run or a batch, teaches the abbreviator, and it then makes
    // every key the thread writes.
    if (!abbreviator_) abbreviator_ = LearnAbbreviator(collator, *task.run);
    SortRun(*task.run, collator, *abbreviator_);
    return IoStatus();
  }
  IoStatus written = WriteBatch(*task.batch, collator);
  // The batch's memory is given back before the next batch may be handed over.
  task.batch.reset();
  std::lock_guard<std::mutex> lock(mutex_);
  spilling_ = false;
  spilled_.notify_all();
  return written;
}

IoStatus SortingThread::WriteBatch(RowLineList& batch, LineCollator& collator) {
  if (!abbreviator_) abbreviator_ = LearnAbbreviator(collator, batch.Runs().front());
  std::vector<SortedRunSource> sources;
  for (SortedRun& run : batch.Runs()) {
    // Runs that Queue already sorted are skipped.
    if (!run.sorted) SortRun(run, collator, *abbreviator_);
    sources.emplace_back(run.entries);
  }
  std::vector<MergeSource*> heads;
  for (SortedRunSource& source : sources) heads.push_back(&source);
  if (IoStatus written = MergeIntoRunFile(heads, collator); !written.ok()) return written;
  // With 256 files after this write, all 256 are merged into one, and the next merge comes after
  // 255 more batches.
  return files_.size() >= kMaxRunFiles ? MergeRunFiles(collator) : IoStatus();
}

IoStatus SortingThread::MergeRunFiles(LineCollator& collator) {
  std::vector<RunFileReader> readers;
  readers.reserve(files_.size());
  for (const std::unique_ptr<RunFile>& file : files_)
    readers.emplace_back(*file, file_buffer_size_);
  std::vector<MergeSource*> heads;
  for (RunFileReader& reader : readers) heads.push_back(&reader);
  const size_t merged = files_.size();
  if (IoStatus written = MergeIntoRunFile(heads, collator); !written.ok()) return written;
  // The readers refer to the files, so they go before the files are erased.
  readers.clear();
  // The count is taken before the merge, which pushes the new file behind the merged ones, so that
  // file alone remains.
  files_.erase(files_.begin(), files_.begin() + static_cast<std::ptrdiff_t>(merged));
  return IoStatus();
}

IoStatus SortingThread::MergeIntoRunFile(std::span<MergeSource* const> sources,
                                         LineCollator& collator) {
  std::unique_ptr<RunFile> file;
  if (IoStatus created = RunFile::Create(spill_directory_, file_buffer_size_, file);
      !created.ok()) {
    return created;
  }
  IoStatus appended;
  IoStatus read = MergeSources(sources, collator, [&](uint64_t key, std::string_view line) {
    appended = file->Append(key, line);
    // Returning false stops the merge at the first failed write.
    return appended.ok();
  });
  // A failure to read a source is reported before a failure to write.
  if (!read.ok()) return read;
  if (!appended.ok()) return appended;
  // A reader stops at the flushed size, so the last records must be flushed before the file is
  // kept.
  if (IoStatus flushed = file->Flush(); !flushed.ok()) return flushed;
  files_.push_back(std::move(file));
  return IoStatus();
}
