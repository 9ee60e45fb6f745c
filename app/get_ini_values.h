#pragma once
// The step that assembles the statement of a section of the statement file into
// SqlStatement.

#include <string>
#include <string_view>

struct RunState;

// The statement file of this run: beside the executable, or in the directory of the
// statement files when the build names one; named after DbSys.
std::string StatementFilePath(const RunState& state);

// 0, or 3 when the section has no SQL001 value.
int GetIniValues(RunState& state, std::string_view section);
