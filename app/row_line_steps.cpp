#include "app/row_line_steps.h"

#include "app/run_state.h"
#include "app/sort_memory.h"
#include "download/row_line.h"

void BuildRowLine(RunState& state) {
  state.RowLine.clear();
  const Query& query = state.dm1->Qry1;
  for (int i = 0; i < query.FieldCount(); ++i) AddQuoted(state.RowLine, query.Fields(i).Text());
  FinishRowLine(state.RowLine);
}

int AddRowLine(RunState& state) {
  return state.RowLines.Add(state.RowLine) ? 0 : ReportSpillFailure(state);
}

int SortRowLines(RunState& state) { return state.RowLines.Sort() ? 0 : ReportSpillFailure(state); }
