#pragma once
// The one writer of all console output. The tool's messages go to standard output; the
// reason line of a failure goes to standard error. Tests put a writer of their own in its
// place to capture what a run printed.

#include <string>
#include <string_view>

class Console {
 public:
  virtual ~Console() = default;
  virtual void Write(std::string_view text) = 0;
  // Writes the reason line of a failure (app/failure_reason.h) to standard error.
  virtual void WriteError(std::string_view line) = 0;
  // Whether some output could not be written (a closed pipe, a full disk).
  virtual bool Failed() const { return false; }
  // The errno of the first write to standard output that failed, 0 for none.
  virtual int FailureError() const { return 0; }
};

class ProgressLine;

// Writes to standard output, each text at once: nothing waits in a buffer while a driver
// runs, so the report of a driver's fault, which bypasses the buffers, comes after
// everything printed before it. A progress line, when given, is taken off the terminal
// before each text, which may go to the same terminal.
class StdoutConsole final : public Console {
 public:
  explicit StdoutConsole(ProgressLine* progress = nullptr) : progress_(progress) {}
  void Write(std::string_view text) override;
  // Where standard error is the file or terminal of standard output (2>&1), a line that
  // standard output left open ("Konvertierte Ini-Datei nicht gefunden" has no line end) is
  // ended first, so that the reason line stands on a line of its own.
  void WriteError(std::string_view line) override;
  bool Failed() const override;
  int FailureError() const override { return failure_error_; }

 private:
  ProgressLine* progress_;
  bool line_open_ = false;  // the last text written to standard output did not end a line
  int failure_error_ = 0;
};
