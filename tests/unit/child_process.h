#pragma once
// Runs a piece of code in a child process of its own, with the tool's fault handler, and
// tells how the child ended: for code that ends the process or starts threads that live as
// long as it.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "app/database_error_block.h"
#include "app/exit_codes.h"
#include "query/driver_fault.h"

namespace unit {

struct ChildEnding {
  int exit_code = -1;  // -1 when a signal ended the child
  int signal = 0;
  std::string out;
  double seconds = 0;  // from the start of the child to its end
};

// Runs `body` in a child process with the tool's fault handler; a child that outlives it
// ends with exit code 0.
inline ChildEnding RunInChild(void (*body)()) {
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe");
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    close(out[0]);
    dup2(out[1], STDOUT_FILENO);
    rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    InstallDriverFaultHandler(DriverFaultBlock(), kExitDatabaseFailed);
    body();
    _exit(0);
  }
  close(out[1]);
  ChildEnding ending;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
    ending.out.append(buffer, static_cast<size_t>(n));
  }
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ending.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (WIFEXITED(status)) ending.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) ending.signal = WTERMSIG(status);
  return ending;
}

}  // namespace unit
