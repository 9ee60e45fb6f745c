#pragma once
// The row lines of a run together with their sort, in memory of a bounded size.
//
// Lines are held in batches. While rows are still fetched, a second thread sorts every
// full run of lines; when the lines held reach half the memory budget, the batch goes to
// that thread, which merges its runs into a run file in the spill directory, while a new
// batch fills. At the end the runs still in memory are sorted on both cores, and the
// final merge of the run files and the runs in memory feeds the writer directly.
//
// The order is that of LineCollator; of lines that compare equal, the one added first
// comes first. So the order, and every byte of the output, are the same however many
// run files the budget made.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "download/abbreviated_key.h"
#include "download/block_supply.h"
#include "download/line_collator.h"
#include "download/line_source.h"
#include "download/row_line_list.h"
#include "download/run_sorter.h"
#include "download/spill_failure.h"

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
  // Appends a copy of `line`. False once spilling has failed (see Failure): the lines
  // cannot all be kept, so the caller had better stop.
  bool Add(std::string_view line);
  uint64_t Count() const { return count_; }
  // Sorts all lines; false when spilling failed. Rethrows what else stopped the sorting
  // thread.
  bool Sort();
  // Why spilling failed: while adding, sorting, or reading the run files back.
  const std::optional<SpillFailure>& Failure() const { return failure_; }
  // The lines in order: sorted after Sort. False when `sink` stopped it or a run file could
  // not be read back (Failure then says why).
  bool ForEachLine(const std::function<bool(std::string_view line)>& sink) override;
  uint64_t RecordBytes() const override { return record_bytes_; }

 private:
  void SortUnsortedRuns();
  bool TakeFailure();

  std::optional<CollationSettings> settings_;
  SortMemory memory_;
  size_t batch_bytes_ = SIZE_MAX;
  size_t file_buffer_ = 0;
  // Before the lines, which take their blocks from it.
  std::optional<BlockSupply> block_supply_;
  std::unique_ptr<RowLineList> lines_;
  std::optional<KeyAbbreviator> abbreviator_;
  uint64_t count_ = 0;
  uint64_t record_bytes_ = 0;
  std::optional<SpillFailure> failure_;
  // Last member: its thread ends before the lines it sorts go.
  std::unique_ptr<RunSorter> sorter_;
};
