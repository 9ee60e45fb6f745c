#pragma once
// A fault inside a driver ends the process with a report instead of a death by signal.
// SIGSEGV, SIGBUS, SIGFPE and SIGILL are caught on an alternate signal stack. When the
// faulting thread is inside a DriverCall, the handler writes the report (driver_report.h)
// and ends the process. A fault anywhere else, in the tool's own code or on a thread that
// makes no driver calls, and the same signal sent by a process (kill -SEGV) get the default
// action again and are raised anew, so they are never taken for the driver's. See
// doc/design.md, "Threads".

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
