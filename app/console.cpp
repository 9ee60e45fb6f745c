#include "app/console.h"

#include <cstdio>

#include "app/progress_line.h"

void StdoutConsole::Write(std::string_view text) {
  if (progress_ != nullptr) progress_->Hide();
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

bool StdoutConsole::Failed() const { return std::ferror(stdout) != 0; }
