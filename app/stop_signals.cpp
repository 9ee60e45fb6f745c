#include "app/stop_signals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Set from a signal handler on any thread: a lock-free atomic is safe there.
std::atomic<int> recorded{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void Record(int signal) {
  int none = 0;
  recorded.compare_exchange_strong(none, signal);
}

}  // namespace

void RecordStopSignals() {
  struct sigaction action {};
  action.sa_handler = Record;
  sigemptyset(&action.sa_mask);
  for (int signal : kStopSignals) sigaddset(&action.sa_mask, signal);
  for (int signal : kStopSignals) sigaction(signal, &action, nullptr);
}

int RecordedStopSignal() { return recorded.load(); }

void EndAsStoppedBy(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  // Only when the signal could not end the process.
  _exit(128 + signal);
}
