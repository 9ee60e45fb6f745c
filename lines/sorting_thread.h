#pragma once
// The sorting thread of the row lines. While rows are still fetched it sorts every full
// sorted run as it comes, and it writes each batch of lines that has filled its share of the
// memory budget, its runs merged, to a run file. Lines that compare equal keep the order in
// which they arrived, in the runs, in the run files and across them. What it shares with the
// thread that adds the lines and with the main thread: doc/design.md, "Threads".
//
// Threads: the thread that adds the lines (the row line worker) calls Queue, Spill and
// Failed, and Finish once spilling failed; the main thread calls Finish and what is read
// after it, while no line is added (RowLineStore::Sort).

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "base/io_status.h"
#include "lines/abbreviated_key.h"
#include "lines/line_collator.h"
#include "lines/row_line_list.h"
#include "lines/run_file.h"

class SortingThread {
 public:
  SortingThread(const CollationSettings& settings, std::string spill_directory,
                size_t file_buffer_size);
  ~SortingThread();
  SortingThread(const SortingThread&) = delete;
  SortingThread& operator=(const SortingThread&) = delete;

  // Sorts `run`, which stays where it is and no longer changes, on the thread.
  void Queue(SortedRun& run);
  // Takes the batch over and writes it out. Waits while an earlier batch is still being
  // written, so that no more than two batches are held at once.
  void Spill(std::unique_ptr<RowLineList> batch);
  // True once writing a run file failed; everything handed over after that is dropped.
  bool Failed() const { return failed_; }

  // Waits until every batch handed over is written; runs still waiting to be sorted are
  // left unsorted. Rethrows what else stopped the thread.
  void Finish();
  // After Finish: why spilling failed, the run files in the order of their lines, and the
  // key abbreviator, learned from the first run sorted (none when there was no run).
  const IoStatus& Failure() const { return failure_; }
  std::vector<std::unique_ptr<RunFile>>& RunFiles() { return files_; }
  const std::optional<KeyAbbreviator>& Abbreviator() const { return abbreviator_; }

 private:
  struct Task {
    SortedRun* run = nullptr;
    std::unique_ptr<RowLineList> batch;
  };
  void Work();
  IoStatus Do(Task& task, LineCollator& collator);
  IoStatus WriteBatch(RowLineList& batch, LineCollator& collator);
  // Merges every run file into one, which takes the place of the first: keeps the number
  // of run files within the open-file limit (run_file_room.h) and the merge's read
  // buffers bounded.
  IoStatus MergeRunFiles(LineCollator& collator);
  // Merges `sources` into a new run file, which goes behind the others.
  IoStatus MergeIntoRunFile(std::span<MergeSource* const> sources, LineCollator& collator);

  const CollationSettings settings_;
  const std::string spill_directory_;
  const size_t file_buffer_size_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable spilled_;
  std::deque<Task> queue_;
  bool finishing_ = false;
  bool spilling_ = false;
  std::atomic<bool> failed_ = false;
  std::exception_ptr error_;

  // Owned by the thread until Finish.
  IoStatus failure_;
  std::vector<std::unique_ptr<RunFile>> files_;
  std::optional<KeyAbbreviator> abbreviator_;

  std::jthread thread_;
};
