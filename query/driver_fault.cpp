#include "query/driver_fault.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <string>

#include "base/write_all.h"
#include "query/driver_call.h"

namespace {

struct CaughtSignal {
  int number;
  const char* name;
};
constexpr CaughtSignal kCaught[] = {
    {SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"}, {SIGFPE, "SIGFPE"}, {SIGILL, "SIGILL"}};

struct PreparedReport {
  std::string head;
  std::string before_statement;
  std::string tails[std::size(kCaught)];
  std::string statement;
  int exit_code = 0;
  // The exit code of an end that writes nothing, once the outcome is reported; -1 before.
  std::atomic<int> quiet_exit_code{-1};
};

// Made once and never freed: the handler may run until the very end of the process, after
// static objects have been destroyed.
PreparedReport& Prepared() {
  static PreparedReport* const report = new PreparedReport;
  return *report;
}

// Kept for the process, like the handler that runs on it.
char* alternate_stack = nullptr;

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
void WriteOut(const char* text, size_t size) { (void)WriteAll(STDOUT_FILENO, text, size); }

void WriteOut(const std::string& text) { WriteOut(text.data(), text.size()); }

void SetAction(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigaction(signal_number, &action, nullptr);
}

// Ends the process by the signal as if no handler had been installed: default action,
// the signal unblocked, raised again.
void EndByDefaultAction(int signal_number) {
  SetAction(signal_number, SIG_DFL);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal_number);
  pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(signal_number);
}

void OnFault(int signal_number, siginfo_t* info, void*) {
  const char* operation = CurrentDriverCall();
  // Only a fault that the process raised itself (si_code > 0) can be the driver's; a signal
  // that a process sent (kill, tgkill, sigqueue: SI_USER, SI_TKILL, SI_QUEUE) is not.
  if (operation == nullptr || info->si_code <= 0) {
    EndByDefaultAction(signal_number);
    return;
  }
  ClaimTheEnd();
  const PreparedReport& report = Prepared();
  size_t index = 0;
  while (index + 1 < std::size(kCaught) && kCaught[index].number != signal_number) ++index;
  if (const int quiet = report.quiet_exit_code.load(); quiet >= 0) _exit(quiet);
  // A reader of standard output that has gone away must not turn the end into SIGPIPE.
  SetAction(SIGPIPE, SIG_IGN);
  WriteOut(report.head);
  WriteOut(operation, std::char_traits<char>::length(operation));
  WriteOut(report.before_statement);
  WriteOut(report.statement);
  WriteOut(report.tails[index]);
  _exit(report.exit_code);
}

}  // namespace

void InstallDriverFaultHandler(const DriverFaultReport& report, int exit_code) {
  PreparedReport& prepared = Prepared();
  prepared.head = report.head;
  prepared.before_statement = report.before_statement;
  for (size_t i = 0; i < std::size(kCaught); ++i) prepared.tails[i] = report.tail(kCaught[i].name);
  prepared.exit_code = exit_code;
  if (alternate_stack != nullptr) return;
  // The handler must run when the driver has used up its stack, too.
  const size_t stack_size =
      std::max<size_t>(size_t{64} << 10, static_cast<size_t>(sysconf(_SC_SIGSTKSZ)));
  alternate_stack = new char[stack_size];
  stack_t stack{};
  stack.ss_sp = alternate_stack;
  stack.ss_size = stack_size;
  sigaltstack(&stack, nullptr);
  struct sigaction action {};
  action.sa_sigaction = OnFault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (const CaughtSignal& caught : kCaught) sigaction(caught.number, &action, nullptr);
}

void SetDriverFaultStatement(std::string_view statement_text) {
  Prepared().statement.assign(statement_text);
}

void EndWithDriverReport(const char* operation, std::string_view before, std::string_view tail) {
  ClaimTheEnd();
  const PreparedReport& report = Prepared();
  if (const int quiet = report.quiet_exit_code.load(); quiet >= 0) _exit(quiet);
  SetAction(SIGPIPE, SIG_IGN);
  WriteOut(before.data(), before.size());
  WriteOut(report.head);
  WriteOut(operation, std::char_traits<char>::length(operation));
  WriteOut(report.before_statement);
  WriteOut(report.statement);
  WriteOut(tail.data(), tail.size());
  _exit(report.exit_code);
}

void EndQuietlyOnDriverFailure(int exit_code) { Prepared().quiet_exit_code.store(exit_code); }
