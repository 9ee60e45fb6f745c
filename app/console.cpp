#include "app/console.h"

#include <cstdio>

void StdoutConsole::Write(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

bool StdoutConsole::Failed() const { return std::ferror(stdout) != 0; }
