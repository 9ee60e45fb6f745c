// QUARNELSTROBEX.EXE: runs one statement of the statement file and writes its rows to
// a download file.

#include <signal.h>
#include <unistd.h>

#include <climits>
#include <clocale>

#include "app/console.h"
#include "app/core_dumps.h"
#include "app/database_error_block.h"
#include "app/exit_codes.h"
#include "app/failure_reason.h"
#include "app/run_sequence.h"
#include "app/run_state.h"
#include "app/stop_signals.h"
#include "app/timeout_setting.h"
#include "query/call_watch.h"
#include "query/driver_fault.h"
#include "query/driver_report.h"

namespace {

std::string ExecutablePath() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  // Before the login is read: the drivers keep the password where the tool cannot wipe it.
  KeepOutOfCoreDumps();
  std::setlocale(LC_ALL, "");
  // A file size limit then makes the write fail, which the writer reports, instead of
  // killing the process in the middle of the download file.
  signal(SIGXFSZ, SIG_IGN);
  // A console or FIFO whose reader has gone then fails the write, which the run reports,
  // instead of killing the process.
  signal(SIGPIPE, SIG_IGN);
  // A driver that crashes ends the run as a database error.
  InstallDriverFaultHandler(DriverFaultBlock(), kExitDatabaseFailed);
  RunState state;
  StdoutConsole console(&state.progress);
  state.console = &console;
  state.progress.ShowOn(STDERR_FILENO);
  state.executable_path = ExecutablePath();
  state.statement_directory = QUARNEL_STATEMENT_DIR;
  const int code = RunSequence(state, argc, argv);
  if (const int stopped = RecordedStopSignal(); stopped != 0) {
    ReportStop(state, stopped);
    EndAsStoppedBy(stopped);
  }
  // The outcome is printed; a driver that fails while the connection is released at the end
  // does not change it, nor does one that does not return: the release is bounded too.
  EndQuietlyOnDriverFailure(code);
  BoundRemainingCalls(state.timeout_seconds > 0 ? state.timeout_seconds : kClosingTimeout);
  return code;
}
