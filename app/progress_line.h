#pragma once
// The progress line of a long run at a terminal: one line on standard error, rewritten in
// place at most every half second, with the rows read so far and the seconds since the
// start, and whether the sort or the final merge with the write runs; at the end one
// closing line with the rows, the bytes written and the time takes its place.
//
// Only a terminal sees it: on any other standard error, as in batch jobs, it writes
// nothing at all. A run of less than a second shows nothing either. A thread of its own
// draws the line, so the row loop only stores its count.
//
// Threads: the main thread calls every member (SetRows and SetPhase from the row loop, the
// console's hiding around its writes); the drawing thread is the line's own and is joined
// when the line closes or goes.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

class ProgressLine {
 public:
  enum class Phase { kReading, kSorting, kWriting };
  // How long the line waits before it first shows, and how often it is redrawn. The run
  // keeps these; the line's own tests run it faster.
  struct Pace {
    std::chrono::milliseconds quiet_start{1000};
    std::chrono::milliseconds interval{500};
  };

  // Shows nothing until ShowOn; at the run's pace, or at `pace`.
  ProgressLine();
  explicit ProgressLine(Pace pace);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // The line goes to `fd` when it is a terminal; otherwise nothing is ever shown.
  void ShowOn(int fd);
  // The clock starts, and the line shows once a second has passed.
  void Start();
  // Cheap enough for every row: no system call, no clock.
  void SetRows(uint64_t rows) { rows_.store(rows, std::memory_order_relaxed); }
  void SetPhase(Phase phase) { phase_.store(phase, std::memory_order_relaxed); }
  // Takes the line off the terminal before other output goes there; the next update
  // shows it again.
  void Hide();
  // Puts the closing line in place of the line, when the line was shown.
  void Finish(uint64_t bytes_written);
  // Ends the line without a closing line; a line still shown is taken off.
  void Stop();

 private:
  // The terminal, the clock and the thread that draws the line, with what it shares. It
  // lives in the source file, so that the headers of the run take in no threads.
  struct Drawer;

  const Pace pace_;
  std::atomic<uint64_t> rows_{0};
  std::atomic<Phase> phase_{Phase::kReading};
  std::unique_ptr<Drawer> drawer_;  // only at a terminal
};
