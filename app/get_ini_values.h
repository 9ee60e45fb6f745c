#pragma once
// The step that assembles the statement of a section of the statement file into
// SqlStatement.

#include <string>
#include <string_view>

struct RunState;

// The statement file of this run: beside the executable, or in the directory of the
// statement files when the build names one; named after DbSys.
std::string StatementFilePath(const RunState& state);

// 0, or 3 when the section has no SQL001 value, or when a value read holds a NUL byte: that
// refusal is printed, its reason kept and RunState::statement_refused set.
int GetIniValues(RunState& state, std::string_view section);

// GetIniValues for the main statement, of the section Sektionsname: 0, or 3 after printing
// that the section has no statement, with the reason kept (the file missing, unreadable or
// no regular file, the section missing, or without SQL001, or a value with a NUL byte).
int GetMainStatement(RunState& state);
