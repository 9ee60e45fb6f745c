#pragma once
// Running the working statement and walking its rows on the query Qry1.

#include <cstdint>
#include <string_view>

struct RunState;

// What ReadFirst and ReadNext answer: no exit code, whether a row is current.
enum RowResult : int32_t { kRowFound = 0, kNoRow = 23 };

// Puts `value` in place of `placeholder` in TempSqlStatement; the number of occurrences.
// Only a value with a backslash or a byte of 0x80 or above needs the server's rules for
// literals, and the database then connects if it has not yet. A value that is no valid
// text in the connection's character set sets value_refusal: that statement run is refused
// at its open.
int SubstituteValue(RunState& state, std::string_view placeholder, std::string_view value);

// Puts `value` in place of $parm01 in TempSqlStatement, prepares and opens the statement
// and stands on its first row. 0 when there is a row; 23 when there is none, also when
// the database refused the statement at its open (the reason is printed, and
// statement_rejected set unless the statement merely has no result set). A working
// statement with a refused value is neither prepared nor run: its open is refused, with
// the refusal's message. Errors at connecting and preparing pass, and so do an open that
// failed otherwise than by a refused statement (Database::Classify: the connection or the
// server failed, the login or the data source is wrong) or with the driver
// (EDatabaseError::EndsRun), and a database that did not answer within its bound
// (ETimeout, which is no database error). The first refusal is the run's reason line.
RowResult ReadFirst(RunState& state, std::string_view value);

// 0 when the next row is current, 23 at the end of the result.
RowResult ReadNext(RunState& state);
