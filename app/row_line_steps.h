#pragma once
// The steps that turn the rows of the result into row lines, collect the lines and sort
// them. The lines are built off the fetching thread (row_text_worker.h).

#include <memory>

#include "lines/row_line_store.h"

class RowTextWorker;
struct RunState;

// The share of the sort's memory that the row lines may take: the budget less what the
// batches of rows on their way to the row line worker may hold, and no less than the
// smallest budget.
SortMemory RowLineMemory(const SortMemory& memory);
// The worker that builds the row lines of the result Qry1 has just opened and adds them to
// RowLines.
std::unique_ptr<RowTextWorker> StartRowLines(RunState& state);
// Hands the row on which Qry1 stands to `worker`: 0, or 9 after printing why the sort's
// temporary space failed.
int AddRowLine(RunState& state, RowTextWorker& worker);
// Waits until `worker` has added every row handed to it: 0, or 9 as AddRowLine.
int FinishRowLines(RunState& state, RowTextWorker& worker);
// Sorts RowLines into ascending collation order: 0, or 9 as AddRowLine.
int SortRowLines(RunState& state);
