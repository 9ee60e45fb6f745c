// The progress line: shown on a terminal only, not before its quiet start has passed,
// rewritten in place with the phase of the run, taken off for other output, closed by one
// line. The line runs at a faster pace than the run's: it shows after 300 ms, not a second.

#include "app/progress_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "expected_texts.h"

namespace {

using namespace std::chrono_literals;

constexpr ProgressLine::Pace kPace{300ms, 100ms};

// A pseudo-terminal in raw mode: the test reads from `master` what the line wrote to
// `terminal`, byte for byte.
class Terminal {
 public:
  Terminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
      throw std::runtime_error("posix_openpt");
    }
    terminal_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    termios mode{};
    if (terminal_ < 0 || tcgetattr(terminal_, &mode) != 0) throw std::runtime_error("pty");
    cfmakeraw(&mode);
    tcsetattr(terminal_, TCSANOW, &mode);
  }
  ~Terminal() {
    close(terminal_);
    close(master_);
  }
  int fd() const { return terminal_; }

  // What was written since the last call, once it holds a line with `text` up to its
  // seconds; all there is after 20 s.
  std::string ReadUntil(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    const auto holds = [&] {
      const size_t at = seen_.find(text);
      return at != std::string::npos && seen_.find(" s", at) != std::string::npos;
    };
    while (!holds() && std::chrono::steady_clock::now() < deadline) {
      pollfd fd{master_, POLLIN, 0};
      if (poll(&fd, 1, 100) > 0) ReadAvailable();
    }
    return std::exchange(seen_, std::string());
  }
  // What was written since the last call, without waiting.
  std::string ReadNow() {
    ReadAvailable();
    return std::exchange(seen_, std::string());
  }

 private:
  void ReadAvailable() {
    char buffer[4096];
    for (ssize_t n; (n = read(master_, buffer, sizeof buffer)) > 0;) {
      seen_.append(buffer, static_cast<size_t>(n));
    }
  }

  int master_ = -1;
  int terminal_ = -1;
  std::string seen_;
};

TEST(ProgressLineTest, LongRunShowsRowsThenPhasesThenOneClosingLine) {
  Terminal terminal;
  ProgressLine progress(kPace);
  progress.ShowOn(terminal.fd());
  const auto start = std::chrono::steady_clock::now();
  progress.Start();
  progress.SetRows(42);
  const std::string reading = terminal.ReadUntil(" Saetze gelesen, ");
  EXPECT_GE(std::chrono::steady_clock::now() - start, kPace.quiet_start)
      << "shown before its quiet start passed";
  EXPECT_EQ(reading.rfind("\r42 Saetze gelesen, ", 0), 0u) << reading;
  EXPECT_EQ(reading.find('\n'), std::string::npos) << reading;

  progress.SetRows(4242);
  progress.SetPhase(ProgressLine::Phase::kSorting);
  const std::string sorting = terminal.ReadUntil("Sortieren laeuft");
  EXPECT_NE(sorting.find("\r4242 Saetze gelesen, Sortieren laeuft, "), std::string::npos)
      << sorting;

  progress.SetPhase(ProgressLine::Phase::kWriting);
  const std::string writing = terminal.ReadUntil("Mischen und Schreiben laeuft");
  const size_t line = writing.rfind("\r4242 Saetze gelesen, Mischen und Schreiben laeuft, ");
  ASSERT_NE(line, std::string::npos) << writing;
  EXPECT_EQ(writing.find('\n'), std::string::npos) << writing;
  const size_t running_length = writing.size() - line - 1;

  progress.Finish(123456);
  const std::string closing = terminal.ReadNow();
  ASSERT_GE(closing.size(), 2u);
  EXPECT_EQ(closing.front(), '\r');
  EXPECT_EQ(closing.back(), '\n');
  EXPECT_EQ(expected::ProgressShape(closing.substr(1, closing.size() - 2)),
            expected::kProgressClosing)
      << closing;
  EXPECT_EQ(closing.rfind("\r4242 Saetze gelesen, 123456 Bytes geschrieben, ", 0), 0u) << closing;
  // Blanks cover what is left of the longer running line.
  EXPECT_GE(closing.size() - 2, running_length) << closing;

  // Nothing after the closing line, also when the run ends.
  progress.Stop();
  std::this_thread::sleep_for(3 * kPace.interval);
  EXPECT_EQ(terminal.ReadNow(), "");
}

TEST(ProgressLineTest, IsTakenOffForOtherOutputAndShownAgain) {
  Terminal terminal;
  ProgressLine progress(kPace);
  progress.ShowOn(terminal.fd());
  progress.Start();
  progress.SetRows(7);
  const std::string shown = terminal.ReadUntil(" Saetze gelesen, ");
  const std::string line = shown.substr(shown.rfind('\r'));
  progress.Hide();
  // The line's characters covered by blanks, between carriage returns.
  std::string erased(line.size() + 1, ' ');
  erased.front() = erased.back() = '\r';
  EXPECT_EQ(terminal.ReadNow(), erased);
  EXPECT_NE(terminal.ReadUntil(" Saetze gelesen, ").find("\r7 Saetze gelesen, "),
            std::string::npos);
  // A run that ends without its count message leaves the line blank for what follows.
  progress.Stop();
  const std::string stopped = terminal.ReadNow();
  EXPECT_EQ(stopped.front(), '\r');
  EXPECT_EQ(stopped.back(), '\r');
  EXPECT_EQ(stopped.find_first_not_of(" \r"), std::string::npos) << stopped;
}

TEST(ProgressLineTest, ShortRunShowsNothing) {
  Terminal terminal;
  ProgressLine progress(kPace);
  progress.ShowOn(terminal.fd());
  progress.Start();
  progress.SetRows(3);
  std::this_thread::sleep_for(kPace.quiet_start / 2);
  progress.Hide();
  progress.Finish(99);
  EXPECT_EQ(terminal.ReadNow(), "");
}

TEST(ProgressLineTest, NoTerminalSeesNothingEvenOfALongRun) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
  {
    ProgressLine progress(kPace);
    progress.ShowOn(fds[1]);
    progress.Start();
    progress.SetRows(5);
    std::this_thread::sleep_for(kPace.quiet_start + 6 * kPace.interval);
    progress.Hide();
    progress.Finish(10);
  }
  char byte;
  EXPECT_EQ(read(fds[0], &byte, 1), -1);
  EXPECT_EQ(errno, EAGAIN);
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
