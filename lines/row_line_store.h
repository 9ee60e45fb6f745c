#pragma once
// The row lines of a tool run together with their sort, in memory of a bounded size, and
// the line source that the download file writer reads. The way of a line through it, and
// the threads it uses: doc/design.md.
//
// Lines are held in batches. While rows are still fetched, a second thread sorts every
// full sorted run of lines; when the lines held reach half the memory budget, the batch goes
// to that thread, which merges its runs into a run file in the spill directory, while a new
// batch fills. At the end the runs still in memory are sorted on both cores, and the final
// merge of the run files and the runs in memory feeds the writer directly.
//
// The order is that of LineCollator; of lines that compare equal, the one added first
// comes first. So the order, and every byte of the output, are the same however many
// run files the budget made.
//
// The header names the machinery only, so that a holder of a store does not take in
// threads and ICU with it.
//
// Threads: the main thread calls StartSorting, Sort, ForEachLine, Count and Totals; Add is
// called by one thread at a time (the row line worker of the statement run), and the main
// thread calls the others only while no Add runs (the worker idle or joined).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/io_status.h"
#include "lines/line_source.h"

class BlockSupply;
class KeyAbbreviator;
class RowLineList;
class SortingThread;
struct CollationSettings;

struct SortMemory {
  // The bytes that lines and their entries may take; the default holds every line.
  uint64_t budget = UINT64_MAX;
  std::string spill_directory = "/tmp";
};

class RowLineStore final : public LineSource {
 public:
  RowLineStore();
  ~RowLineStore() override;
  RowLineStore(const RowLineStore&) = delete;
  RowLineStore& operator=(const RowLineStore&) = delete;

  // Called once before the first line: full runs are sorted, and batches spilled, from
  // then on.
  void StartSorting(const CollationSettings& settings, SortMemory memory = {});
  // Appends a copy of `line`. Fails once spilling has failed: the lines cannot all be kept,
  // so the caller had better stop.
  IoStatus Add(std::string_view line);
  uint64_t Count() const { return totals_.lines; }
  // Sorts all lines; fails when spilling failed. Rethrows what else stopped the sorting
  // thread.
  IoStatus Sort();
  // The lines in order: sorted after Sort. Fails when spilling failed, or when a run file
  // could not be read back.
  IoStatus ForEachLine(const std::function<bool(std::string_view line)>& sink) override;
  LineTotals Totals() const override { return totals_; }

 private:
  void SortUnsortedRuns();
  // Takes the sorting thread's failure over once it has one.
  IoStatus TakeFailure();

  std::unique_ptr<CollationSettings> settings_;
  SortMemory memory_;
  size_t batch_bytes_ = SIZE_MAX;
  size_t file_buffer_ = 0;
  // Before the lines, which take their blocks from it.
  std::unique_ptr<BlockSupply> block_supply_;
  std::unique_ptr<RowLineList> lines_;
  std::unique_ptr<KeyAbbreviator> abbreviator_;
  LineTotals totals_;
  IoStatus failure_;
  // Last member: its thread ends before the lines it sorts go.
  std::unique_ptr<SortingThread> sorter_;
};
