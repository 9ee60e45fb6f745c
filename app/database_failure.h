#pragma once
// How a database failure ends the run: its exit code and its reason line, by what the
// failure asks of the operator (query/failure_class.h). The block on standard output stays
// as it was (database_error_block.h); the reason line on standard error names the operation,
// the data source, the SQLSTATE and native code of the record that decided with its text,
// and the outcome in words.

#include <string>

#include "query/failure_outcome.h"

class EDatabaseError;
class ETimeout;
struct FailureClass;
struct RunState;

// 4 where a retry may mend it, 11 where the login or the data source is wrong, 8 where the
// statement was refused.
int DatabaseFailureExit(FailureOutcome outcome);

// The reason of `error`, classed as `failure`, on the data source of the run.
std::string DatabaseFailureReason(const RunState& state, const EDatabaseError& error,
                                  const FailureClass& failure);

// The reason of a database that did not answer within its bound: the bound, and the
// setting that gives it.
std::string TimeoutFailureReason(const RunState& state, const ETimeout& timeout);
// The same after "Datenbank <operation>", for a bound of `seconds`, with its line end: what
// the process writes when the driver does not come back (query/call_watch.h).
std::string TimeoutReasonTail(const RunState& state, int seconds);
