#pragma once
// Running the working statement and walking its rows on the query Qry1.

#include <string_view>

#include "query/placeholder.h"

struct RunState;

inline constexpr int kRowFound = 0;
inline constexpr int kNoRow = 23;

// How `value` is quoted in place of `placeholder` in TempSqlStatement. Only a value with a
// backslash needs to know the database, which then connects if it has not yet.
LiteralQuoting QuotingFor(RunState& state, std::string_view placeholder, std::string_view value);

// Puts `value` in place of $parm01 in TempSqlStatement, prepares and opens the statement
// and stands on its first row. 0 when there is a row; 23 when there is none, also when
// opening failed (the reason is printed, and statementRejected set unless the statement
// merely has no result set). Errors at connecting and preparing pass, and so does a
// database that did not answer within its bound (ETimeout).
int ReadFirst(RunState& state, std::string_view value);

// 0 when the next row is current, 23 at the end of the result.
int ReadNext(RunState& state);
