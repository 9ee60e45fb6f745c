#include "query/driver_fault.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <string>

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
};

// Made once and never freed: the handler may run until the very end of the process, after
// static objects have been destroyed.
PreparedReport& Prepared() {
  static PreparedReport* const report = new PreparedReport;
  return *report;
}

// Kept for the process, like the handler that runs on it.
char* alternate_stack = nullptr;

void WriteAll(const char* next, size_t left) {
  while (left > 0) {
    ssize_t written = ::write(STDOUT_FILENO, next, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    next += written;
    left -= static_cast<size_t>(written);
  }
}

void WriteAll(const std::string& text) { WriteAll(text.data(), text.size()); }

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
  const PreparedReport& report = Prepared();
  size_t index = 0;
  while (index + 1 < std::size(kCaught) && kCaught[index].number != signal_number) ++index;
  // A reader of standard output that has gone away must not turn the end into SIGPIPE.
  SetAction(SIGPIPE, SIG_IGN);
  WriteAll(report.head);
  WriteAll(operation, std::char_traits<char>::length(operation));
  WriteAll(report.before_statement);
  WriteAll(report.statement);
  WriteAll(report.tails[index]);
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
