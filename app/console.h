#pragma once
// The one writer of all console output. The tool writes only to standard output;
// tests replace the sink to capture what a run printed.

#include <string>
#include <string_view>

class Console {
 public:
  virtual ~Console() = default;
  virtual void Write(std::string_view text) = 0;
  // Whether some output could not be written (a closed pipe, a full disk).
  virtual bool Failed() const { return false; }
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
  bool Failed() const override;

 private:
  ProgressLine* progress_;
};

// Collects everything written, for tests.
class CapturingConsole final : public Console {
 public:
  void Write(std::string_view text) override { text_.append(text); }
  const std::string& Text() const { return text_; }
  void Clear() { text_.clear(); }

 private:
  std::string text_;
};
