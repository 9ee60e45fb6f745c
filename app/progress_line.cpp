#include "app/progress_line.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <system_error>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kInterval{500};
constexpr milliseconds kQuietStart{1000};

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

ProgressLine::~ProgressLine() { Stop(); }

void ProgressLine::ShowOn(int fd) {
  if (isatty(fd)) fd_ = fd;
}

void ProgressLine::Start() {
  start_ = Clock::now();
  if (fd_ < 0) return;
  try {
    thread_ = std::thread([this] { Show(); });
  } catch (const std::system_error&) {
    // Without a thread the run goes on as in a batch job.
    fd_ = -1;
  }
}

void ProgressLine::Show() {
  // Signals are for the threads of the run: a stop signal must reach the writer.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  std::unique_lock lock(mutex_);
  while (!wake_.wait_for(lock, kInterval, [this] { return stopping_; })) {
    const Clock::duration elapsed = Clock::now() - start_;
    if (elapsed < kQuietStart) continue;
    const std::string text = RunningText(rows_.load(std::memory_order_relaxed),
                                         phase_.load(std::memory_order_relaxed), elapsed);
    Put(InPlace(text, visible_));
    visible_ = text.size();
    shown_ = true;
  }
}

void ProgressLine::Hide() {
  if (fd_ < 0) return;
  std::lock_guard lock(mutex_);
  if (visible_ == 0) return;
  Put(InPlace(std::string(), visible_, "\r"));
  visible_ = 0;
}

void ProgressLine::Finish(uint64_t bytes_written) {
  StopThread();
  if (!shown_) return;
  std::lock_guard lock(mutex_);
  const std::string text =
      ClosingText(rows_.load(std::memory_order_relaxed), bytes_written, Clock::now() - start_);
  Put(InPlace(text, visible_, "\n"));
  visible_ = 0;
  shown_ = false;
}

void ProgressLine::Stop() {
  StopThread();
  Hide();
}

void ProgressLine::StopThread() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void ProgressLine::Put(const std::string& text) {
  // A terminal that fails the write costs the line, never the run.
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = write(fd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}
