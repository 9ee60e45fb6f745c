#include "app/spill_failure.h"

#include <cerrno>
#include <cstring>

#include "app/console.h"
#include "app/exit_codes.h"
#include "app/failure_reason.h"
#include "app/run_state.h"
#include "lines/run_file_room.h"

int ReportSpillFailure(RunState& state, const IoStatus& failure) {
  std::string reason = IoFailureReason(state, "Zwischendateien der Sortierung in",
                                       state.sort_memory.spill_directory, failure);
  if (failure.error() == EMFILE) reason += "; ulimit -n " + std::to_string(OpenFileLimit());
  SetFailureReason(state, std::move(reason));
  if (failure.error() == EMFILE) {
    // Every run file is open until the end: the limit on open files, not the directory.
    state.console->Write("Zu wenige Dateien duerfen offen sein (ulimit -n " +
                         std::to_string(OpenFileLimit()) +
                         "): die Sortierung braucht mehr Zwischendateien zugleich.\n");
    return kExitSortSpace;
  }
  // The run files have no name: the message names their directory.
  state.console->Write("Zwischendatei der Sortierung konnte nicht geschrieben werden:\n" +
                       state.sort_memory.spill_directory + "\n" + std::strerror(failure.error()) +
                       "\n");
  return kExitSortSpace;
}
