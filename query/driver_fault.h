#pragma once
// A fault inside a driver ends the process with a report instead of a death by signal.
// SIGSEGV, SIGBUS, SIGFPE and SIGILL are caught on an alternate signal stack. When the
// faulting thread is inside a DriverCall, the handler writes the report, prepared before
// the call, to standard output with write(2) and ends the process with _exit, leaving
// everything else to the kernel: nothing is flushed, freed or removed. A fault anywhere
// else, in the tool's own code or on a thread that makes no driver calls, and the same
// signal sent by a process (kill -SEGV) get the default action again and are raised anew,
// so they are never taken for the driver's. See doc/design.md, "Threads".

#include <functional>
#include <string>
#include <string_view>

// The report: `head`, the operation of the driver call, `before_statement`, the statement
// text, and the tail for the signal.
struct DriverFaultReport {
  std::string head;
  std::string before_statement;
  // What follows the statement text, for the signal's name ("SIGSEGV").
  std::function<std::string(std::string_view signal_name)> tail;
};

// Prepares every text of the report and installs the handler, once per process, with the
// alternate stack of the calling thread, which is the one that makes the driver calls.
// A later call only replaces the texts.
void InstallDriverFaultHandler(const DriverFaultReport& report, int exit_code);

// The statement text that a report shows; the query sets it whenever its text changes.
void SetDriverFaultStatement(std::string_view statement_text);

// Ends the process as a fault inside `operation` does, with `before` written ahead of the
// report and `tail` in place of the signal's text: for a driver call that does not return
// (call_watch.h). Called on any thread; the first of the threads that end the process
// writes, the others wait for the end.
[[noreturn]] void EndWithDriverReport(const char* operation, std::string_view before,
                                      std::string_view tail);

// The run has reported its outcome: from now on a fault or a stalled call of the driver
// ends the process with `exit_code` and no report, as while the handles are freed at the
// end of the process nothing is left to tell.
void EndQuietlyOnDriverFailure(int exit_code);
