#include "query/driver_report.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "base/write_all.h"

namespace {

struct PreparedReport {
  std::string head;
  std::string before_statement;
  std::string statement;
  int exit_code = 0;
  // The exit code of an end that writes nothing, once the outcome is reported; -1 before.
  std::atomic<int> quiet_exit_code{-1};
};

// Made once and never freed: a fault handler may end the process at its very end, after
// static objects have been destroyed.
PreparedReport& Prepared() {
  static PreparedReport* const report = new PreparedReport;
  return *report;
}

// Set by the first thread that ends the process with a report, so that two reports never mix.
std::atomic<bool> ending{false};
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

// Only the first caller returns; every later one waits for the end that the first makes.
void ClaimTheEnd() {
  if (!ending.exchange(true)) return;
  for (;;) pause();
}

// What cannot be written is lost: the process ends right after.
void WriteOut(std::string_view text) { (void)WriteAll(STDOUT_FILENO, text.data(), text.size()); }
void WriteErr(std::string_view text) { (void)WriteAll(STDERR_FILENO, text.data(), text.size()); }

}  // namespace

void PrepareDriverReport(std::string head, std::string before_statement, int exit_code) {
  PreparedReport& prepared = Prepared();
  prepared.head = std::move(head);
  prepared.before_statement = std::move(before_statement);
  prepared.exit_code = exit_code;
}

void SetDriverReportStatement(std::string_view statement_text) {
  Prepared().statement.assign(statement_text);
}

void EndWithDriverReport(const char* operation, std::string_view before, std::string_view tail,
                         std::string_view reason_tail) {
  ClaimTheEnd();
  const PreparedReport& report = Prepared();
  if (const int quiet = report.quiet_exit_code.load(); quiet >= 0) _exit(quiet);
  // A reader of standard output that has gone away must not turn the end into SIGPIPE.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, nullptr);
  WriteOut(before);
  WriteOut(report.head);
  WriteOut(operation);
  WriteOut(report.before_statement);
  WriteOut(report.statement);
  WriteOut(tail);
  if (!reason_tail.empty()) {
    WriteErr("QUARNELSTROBEX.EXE: Datenbank ");
    WriteErr(operation);
    WriteErr(reason_tail);
  }
  _exit(report.exit_code);
}

void EndQuietlyOnDriverFailure(int exit_code) { Prepared().quiet_exit_code.store(exit_code); }
