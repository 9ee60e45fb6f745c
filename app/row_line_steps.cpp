#include "app/row_line_steps.h"

#include "app/run_state.h"
#include "download/row_line.h"

void BuildRowLine(RunState& state) {
  state.RowLine.clear();
  const Query& query = state.dm1->Qry1;
  for (int i = 0; i < query.FieldCount(); ++i) AddQuoted(state.RowLine, query.Fields(i).Text());
  FinishRowLine(state.RowLine);
}

void AddRowLine(RunState& state) { state.RowLines.Add(state.RowLine); }

void SortRowLines(RunState& state) { state.RowLines.Sort(); }
