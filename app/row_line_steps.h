#pragma once
// The steps that turn the current row into a row line, collect the lines and sort them.

struct RunState;

// Rebuilds RowLine from the row on which Qry1 stands; a result without fields gives the
// empty line.
void BuildRowLine(RunState& state);
// Appends a copy of RowLine to RowLines: 0, or 9 after printing why the sort's temporary
// space failed.
int AddRowLine(RunState& state);
// Sorts RowLines into ascending collation order: 0, or 9 as AddRowLine.
int SortRowLines(RunState& state);
