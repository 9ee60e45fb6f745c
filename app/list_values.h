#pragma once
// List values for the second placeholder: the first column of every row of the statement
// of section GETFIR1 (run for the terminal name) or, when it yields no row, of GETFIR2
// (run for the empty text). A statement holding $parm02 then runs once per list value.

struct RunState;

// 0 when a list value was found, 96 when none was; a refusal of the statement file passes.
int GetFirValues(RunState& state);

// Stores the first column of the current row as list value FirCount (from 1 on).
void StoreFirValue(RunState& state);

// Next list value: TempSqlStatement := SqlStatement with $parm02 replaced by it.
void SetParm02(RunState& state);
