#include "app/stop_signals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <iterator>

#include "base/default_signal_action.h"
#include "base/write_all.h"

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The stop signal recorded, 0 for none yet, or kCommitted once the download file is about
// to be committed: whichever comes first stays. Set from a signal handler on any thread: a
// lock-free atomic is safe there.
constexpr int kCommitted = -1;
std::atomic<int> recorded{0};
static_assert(std::atomic<int>::is_always_lock_free);

// The thread that writes the download file, the main thread. The kernel gives a process's
// signal to any thread that does not block it (during the write: the sort's, the block
// supply's, the call watch's, the progress line's); such a thread passes it on, so that a write waiting for a
// reader is interrupted.
pthread_t writer_thread;

// The announcements, made before the handler is installed and never changed after it.
struct Announced {
  int signal;
  StopAnnouncement texts;
};
Announced announced[std::size(kStopSignals)];

// What cannot be written is lost: the process ends right after.
void WriteWhole(int fd, const std::string& text) { (void)WriteAll(fd, text.data(), text.size()); }

// Runs with its own signal unblocked and the default action back in place
// (SA_RESETHAND | SA_NODEFER), so that the raise ends the process at once. Only write(2)
// and raise(3): both may run in a signal handler.
extern "C" void Announce(int signal) {
  for (const Announced& entry : announced) {
    if (entry.signal != signal) continue;
    WriteWhole(STDOUT_FILENO, entry.texts.output);
    WriteWhole(STDERR_FILENO, entry.texts.error);
  }
  raise(signal);
}

extern "C" void Record(int signal) {
  int none = 0;
  const bool first = recorded.compare_exchange_strong(none, signal);
  if (first && !pthread_equal(pthread_self(), writer_thread)) pthread_kill(writer_thread, signal);
}

}  // namespace

void AnnounceStopSignals(const std::function<StopAnnouncement(int signal)>& announcement) {
  for (size_t i = 0; i < std::size(kStopSignals); ++i) {
    announced[i] = {kStopSignals[i], announcement(kStopSignals[i])};
  }
  struct sigaction action {};
  action.sa_handler = Announce;
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (int signal : kStopSignals) sigaction(signal, &action, nullptr);
}

void RecordStopSignals() {
  writer_thread = pthread_self();
  struct sigaction action {};
  action.sa_handler = Record;
  sigemptyset(&action.sa_mask);
  for (int signal : kStopSignals) sigaddset(&action.sa_mask, signal);
  for (int signal : kStopSignals) sigaction(signal, &action, nullptr);
}

int RecordedStopSignal() {
  const int signal = recorded.load();
  return signal > 0 ? signal : 0;
}

bool CommitUnlessStopped() {
  int none = 0;
  if (!recorded.compare_exchange_strong(none, kCommitted)) return false;
  // No longer recorded: ignored, so that they interrupt no system call either.
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  for (int signal : kStopSignals) sigaction(signal, &action, nullptr);
  return true;
}

void EndAsStoppedBy(int signal) {
  RaiseWithDefaultAction(signal);
  // Only when the signal could not end the process.
  _exit(128 + signal);
}
