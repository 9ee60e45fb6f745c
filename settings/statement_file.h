#pragma once
// The statement file: beside the executable, named like it with the extension replaced
// by "." + database system + ".INI"; each section holds one statement in the keys
// SQL001, SQL002, ... whose values are joined with a blank before each.

#include <string>
#include <string_view>

struct RunState;

// The statement file's name for the executable at `executable_path`.
std::string StatementFileName(std::string_view executable_path, std::string_view db_sys);

// Assembles the statement of `section` into SqlStatement. 0, or 3 when the section has
// no SQL001 value.
int GetIniValues(RunState& state, std::string_view section);
