#pragma once
// Row lines: the field texts of the current row, each in double quotes, separated by
// commas, byte for byte (nothing inside a text is escaped or removed).

#include <string_view>

struct RunState;

// Appends '"', `value` and '",' to RowLine.
void AddQuoted(RunState& state, std::string_view value);
// Rebuilds RowLine from the row on which Qry1 stands; a result without fields gives the
// empty line.
void BuildRowLine(RunState& state);
// Appends a copy of RowLine to RowLines.
void AddRowLine(RunState& state);
