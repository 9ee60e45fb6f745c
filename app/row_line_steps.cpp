#include "app/row_line_steps.h"

#include <algorithm>
#include <vector>

#include "app/row_text_worker.h"
#include "app/run_state.h"
#include "app/sort_setting.h"
#include "app/spill_failure.h"
#include "query/data_module.h"

SortMemory RowLineMemory(const SortMemory& memory) {
  // The batches held for the worker are rows on their way to the store: with them the run
  // keeps within its budget. At the smallest budgets the store keeps the smallest one, and
  // the batches, a sixteenth of the budget each, come on top.
  const uint64_t batches =
      uint64_t{RowTextWorker::kBatches} * RowTextWorker::BatchBytesFor(memory.budget);
  SortMemory lines = memory;
  lines.budget = std::max(memory.budget - std::min(memory.budget, batches),
                          std::min(memory.budget, kMinSortMemory));
  return lines;
}

std::unique_ptr<RowTextWorker> StartRowLines(RunState& state) {
  const Query& query = state.dm1->Qry1;
  std::vector<ColumnForm> forms;
  for (int i = 0; i < query.FieldCount(); ++i) forms.push_back(query.Fields(i).Form());
  RowLineStore& lines = state.RowLines;
  return std::make_unique<RowTextWorker>(
      std::move(forms), query.Texts(), [&lines](std::string_view line) { return lines.Add(line); },
      RowTextWorker::BatchBytesFor(state.sort_memory.budget));
}

int AddRowLine(RunState& state, RowTextWorker& worker) {
  const Query& query = state.dm1->Qry1;
  for (int i = 0; i < query.FieldCount(); ++i) {
    const Field& field = query.Fields(i);
    worker.AddCell(field.Value(), field.ClassValue());
  }
  const IoStatus added = worker.EndRow();
  return added.ok() ? 0 : ReportSpillFailure(state, added);
}

int FinishRowLines(RunState& state, RowTextWorker& worker) {
  const IoStatus added = worker.Drain();
  return added.ok() ? 0 : ReportSpillFailure(state, added);
}

int SortRowLines(RunState& state) {
  const IoStatus sorted = state.RowLines.Sort();
  return sorted.ok() ? 0 : ReportSpillFailure(state, sorted);
}
