#pragma once
// A console that collects everything written, for the tests of the steps.

#include <string>
#include <string_view>

#include "app/console.h"

namespace unit {

class CapturingConsole final : public Console {
 public:
  void Write(std::string_view text) override { text_.append(text); }
  void WriteError(std::string_view line) override { errors_.append(line); }
  const std::string& Text() const { return text_; }
  // What went to standard error.
  const std::string& Errors() const { return errors_; }
  void Clear() {
    text_.clear();
    errors_.clear();
  }

 private:
  std::string text_;
  std::string errors_;
};

}  // namespace unit
