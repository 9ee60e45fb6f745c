#include "app/row_line_steps.h"

#include "app/run_state.h"
#include "app/spill_failure.h"
#include "lines/row_line_format.h"
#include "query/data_module.h"

void BuildRowLine(RunState& state) {
  state.RowLine.clear();
  const Query& query = state.dm1->Qry1;
  for (int i = 0; i < query.FieldCount(); ++i) AddQuoted(state.RowLine, query.Fields(i).Text());
  FinishRowLine(state.RowLine);
}

int AddRowLine(RunState& state) {
  const IoStatus added = state.RowLines.Add(state.RowLine);
  return added.ok() ? 0 : ReportSpillFailure(state, added);
}

int SortRowLines(RunState& state) {
  const IoStatus sorted = state.RowLines.Sort();
  return sorted.ok() ? 0 : ReportSpillFailure(state, sorted);
}
