#pragma once
// The report with which the process ends when the ODBC driver fails it: a fault inside a
// driver call (driver_fault.h) or a call that does not return (call_watch.h). Every text is
// prepared before the driver is called, so that the end needs write(2) and _exit only,
// which are safe in a signal handler and beside a thread stuck in the driver: nothing is
// flushed, freed or removed.

#include <string>
#include <string_view>

// The parts of the report around the operation of the driver call and the statement text,
// and the exit code of the end. A later call replaces them.
void PrepareDriverReport(std::string head, std::string before_statement, int exit_code);

// The statement text that the report shows; the query sets it whenever its text changes.
void SetDriverReportStatement(std::string_view statement_text);

// Ends the process with the report: `before`, the head, `operation`, the text before the
// statement, the statement and `tail`, on standard output; and where `reason_tail` is not
// empty, the reason line "QUARNELSTROBEX.EXE: Datenbank <operation><reason_tail>" on
// standard error. Called on any thread and in a signal handler; the first of the threads
// that end the process writes, the others wait for the end.
[[noreturn]] void EndWithDriverReport(const char* operation, std::string_view before,
                                      std::string_view tail, std::string_view reason_tail = {});

// The run has reported its outcome: from now on a fault or a stalled call of the driver
// ends the process with `exit_code` and no report, as while the handles are freed at the
// end of the process nothing is left to tell.
void EndQuietlyOnDriverFailure(int exit_code);
