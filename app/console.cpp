#include "app/console.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "app/progress_line.h"

namespace {

// Whether standard output and standard error are the same file, pipe or terminal.
bool SameOutputs() {
  struct stat out;
  struct stat err;
  return ::fstat(STDOUT_FILENO, &out) == 0 && ::fstat(STDERR_FILENO, &err) == 0 &&
         out.st_dev == err.st_dev && out.st_ino == err.st_ino;
}

}  // namespace

void StdoutConsole::Write(std::string_view text) {
  if (progress_ != nullptr) progress_->Hide();
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  if (failure_error_ == 0 && std::ferror(stdout)) failure_error_ = errno != 0 ? errno : EIO;
  if (!text.empty()) line_open_ = text.back() != '\n';
}

void StdoutConsole::WriteError(std::string_view line) {
  if (progress_ != nullptr) progress_->Hide();
  // Unbuffered: nothing of it waits for the end of the process.
  if (line_open_ && SameOutputs()) std::fputc('\n', stderr);
  std::fwrite(line.data(), 1, line.size(), stderr);
}

bool StdoutConsole::Failed() const { return std::ferror(stdout) != 0; }
