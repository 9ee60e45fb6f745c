#include "app/console.h"

#include <cstdio>

void StdoutConsole::Write(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}
