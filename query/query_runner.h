#pragma once
// Running the working statement and walking its rows on the query Qry1.

#include <string_view>

struct RunState;

inline constexpr int kRowFound = 0;
inline constexpr int kNoRow = 23;

// Puts `value` in place of $parm01 in TempSqlStatement, prepares and opens the statement
// and stands on its first row. 0 when there is a row; 23 when there is none, also when
// opening failed (the reason is printed). Errors at connecting and preparing pass.
int ReadFirst(RunState& state, std::string_view value);

// 0 when the next row is current, 23 at the end of the result.
int ReadNext(RunState& state);
