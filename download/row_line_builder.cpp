/*
 * Rebuilds RunState's RowLine from the field texts of the row on which Qry1 stands, and copies it
 * into RowLines; BuildRowLine must run before each AddRowLine.
 */
#include "download/row_line_builder.h"

#include "app/run_state.h"

void AddQuoted(RunState& state, std::string_view value) {
  state.RowLine.push_back('"');
  state.RowLine.append(value);
  state.RowLine.append("\",");
}

void BuildRowLine(RunState& state) {
  state.RowLine.clear();
  const Query& query = state.dm1->Qry1;
  for (int i = 0; i < query.FieldCount(); ++i) AddQuoted(state, query.Fields(i).Text());
  if (!state.RowLine.empty()) state.RowLine.pop_back();
}

void AddRowLine(RunState& state) { state.RowLines.Add(state.RowLine); }
