#include "app/progress_line.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "base/write_all.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::string RunningText(uint64_t rows, ProgressLine::Phase phase, Clock::duration elapsed) {
  std::string text = std::to_string(rows) + " Saetze gelesen, ";
  if (phase == ProgressLine::Phase::kSorting) text += "Sortieren laeuft, ";
  if (phase == ProgressLine::Phase::kWriting) text += "Mischen und Schreiben laeuft, ";
  return text + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count()) +
         " s";
}

std::string ClosingText(uint64_t rows, uint64_t bytes, Clock::duration elapsed) {
  const auto tenths = std::chrono::duration_cast<milliseconds>(elapsed).count() / 100;
  return std::to_string(rows) + " Saetze gelesen, " + std::to_string(bytes) +
         " Bytes geschrieben, " + std::to_string(tenths / 10) + "," + std::to_string(tenths % 10) +
         " s";
}

// `text` from the start of the line, with blanks over the rest of a longer line before.
std::string InPlace(const std::string& text, size_t visible, std::string_view end = {}) {
  std::string line(1, '\r');
  line.append(text);
  if (visible > text.size()) line.append(visible - text.size(), ' ');
  line.append(end);
  return line;
}

}  // namespace

struct ProgressLine::Drawer {
  explicit Drawer(int terminal) : fd(terminal) {}

  // With `mutex` held. A terminal that fails the write costs the line, never the run.
  void Put(const std::string& text) const { (void)WriteAll(fd, text.data(), text.size()); }

  void StopThread() {
    if (!thread.joinable()) return;
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    wake.notify_all();
    thread.join();
  }

  const int fd;
  Clock::time_point start;
  std::mutex mutex;
  std::condition_variable wake;
  bool stopping = false;
  bool shown = false;   // the line was shown at least once
  size_t visible = 0;   // characters of the line now on the terminal
  std::thread thread;   // last: it uses the members above
};

ProgressLine::ProgressLine() : ProgressLine(Pace{}) {}

ProgressLine::ProgressLine(Pace pace) : pace_(pace) {}

ProgressLine::~ProgressLine() { Stop(); }

void ProgressLine::ShowOn(int fd) {
  if (isatty(fd)) drawer_ = std::make_unique<Drawer>(fd);
}

void ProgressLine::Start() {
  if (!drawer_) return;
  Drawer& d = *drawer_;
  d.start = Clock::now();
  try {
    d.thread = std::thread([this, &d] {
      // Signals are for the threads of the run: a stop signal must reach the writer.
      sigset_t all;
      sigfillset(&all);
      pthread_sigmask(SIG_BLOCK, &all, nullptr);
      std::unique_lock lock(d.mutex);
      while (!d.wake.wait_for(lock, pace_.interval, [&d] { return d.stopping; })) {
        const Clock::duration elapsed = Clock::now() - d.start;
        if (elapsed < pace_.quiet_start) continue;
        const std::string text = RunningText(rows_.load(std::memory_order_relaxed),
                                             phase_.load(std::memory_order_relaxed), elapsed);
        d.Put(InPlace(text, d.visible));
        d.visible = text.size();
        d.shown = true;
      }
    });
  } catch (const std::system_error&) {
    // Without a thread the run goes on as in a batch job.
    drawer_.reset();
  }
}

void ProgressLine::Hide() {
  if (!drawer_) return;
  Drawer& d = *drawer_;
  std::lock_guard lock(d.mutex);
  if (d.visible == 0) return;
  d.Put(InPlace(std::string(), d.visible, "\r"));
  d.visible = 0;
}

void ProgressLine::Finish(uint64_t bytes_written) {
  if (!drawer_) return;
  Drawer& d = *drawer_;
  d.StopThread();
  std::lock_guard lock(d.mutex);
  if (!d.shown) return;
  const std::string text =
      ClosingText(rows_.load(std::memory_order_relaxed), bytes_written, Clock::now() - d.start);
  d.Put(InPlace(text, d.visible, "\n"));
  d.visible = 0;
  d.shown = false;
}

void ProgressLine::Stop() {
  if (!drawer_) return;
  drawer_->StopThread();
  Hide();
}
