/*
 * Resets the signal to its default action before unblocking and raising it, so the raised signal
 * is neither caught again nor left pending.
 */
#include "base/default_signal_action.h"

#include <pthread.h>
#include <signal.h>

void RaiseWithDefaultAction(int signal_number) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal_number);
  pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(signal_number);
}
