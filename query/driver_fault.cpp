#include "query/driver_fault.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>

#include "base/default_signal_action.h"
#include "query/driver_call.h"
#include "query/driver_report.h"

namespace {

struct CaughtSignal {
  int number;
  const char* name;
};
constexpr CaughtSignal kCaught[] = {
    {SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"}, {SIGFPE, "SIGFPE"}, {SIGILL, "SIGILL"}};

// The tail of the report for each caught signal. Made once and never freed, like the
// report itself (driver_report.cpp).
std::string* const tails = new std::string[std::size(kCaught)];

// Kept for the process, like the handler that runs on it.
char* alternate_stack = nullptr;

void OnFault(int signal_number, siginfo_t* info, void*) {
  const char* operation = CurrentDriverCall();
  // Only a fault that the process raised itself (si_code > 0) can be the driver's; a signal
  // that a process sent (kill, tgkill, sigqueue: SI_USER, SI_TKILL, SI_QUEUE) is not.
  if (operation == nullptr || info->si_code <= 0) {
    RaiseWithDefaultAction(signal_number);
    return;
  }
  size_t index = 0;
  while (index + 1 < std::size(kCaught) && kCaught[index].number != signal_number) ++index;
  EndWithDriverReport(operation, {}, tails[index]);
}

}  // namespace

void InstallDriverFaultHandler(const DriverFaultReport& report, int exit_code) {
  PrepareDriverReport(report.head, report.before_statement, exit_code);
  for (size_t i = 0; i < std::size(kCaught); ++i) tails[i] = report.tail(kCaught[i].name);
  if (alternate_stack != nullptr) return;
  // The handler must run when the driver has used up its stack, too.
  const size_t stack_size =
      std::max<size_t>(size_t{64} << 10, static_cast<size_t>(sysconf(_SC_SIGSTKSZ)));
  alternate_stack = new char[stack_size];
  stack_t stack{};
  stack.ss_sp = alternate_stack;
  stack.ss_size = stack_size;
  // Refused only for a stack too small, which this is not.
  sigaltstack(&stack, nullptr);
  struct sigaction action {};
  action.sa_sigaction = OnFault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (const CaughtSignal& caught : kCaught) sigaction(caught.number, &action, nullptr);
}
