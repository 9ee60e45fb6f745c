#pragma once
// The steps that turn the current row into a row line, collect the lines and sort them.

struct RunState;

// Rebuilds RowLine from the row on which Qry1 stands; a result without fields gives the
// empty line.
void BuildRowLine(RunState& state);
// Appends a copy of RowLine to RowLines.
void AddRowLine(RunState& state);
// Sorts RowLines in place into ascending collation order.
void SortRowLines(RunState& state);
