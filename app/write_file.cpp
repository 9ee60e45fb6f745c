#include "app/write_file.h"

#include "app/exit_codes.h"
#include "app/run_state.h"
#include "app/trace.h"
#include "download/download_file_writer.h"

int WriteFile(RunState& state) {
  Trace(state, "Str WriteFile\n");
  int result = 0;
  if (state.RowLines.Count() > 0) {
    const WriteMode mode = state.ReplaceFlag == "1" ? WriteMode::kReplace : WriteMode::kAppend;
    if (!WriteDownloadFile(state.Zieldatei, mode, state.RowLines)) {
      state.console->Write("Datei konnte nicht erstellt werden:\n" + state.Zieldatei + "\n");
      result = kExitDownloadFile;
    }
  }
  Trace(state, "End WriteFile\n");
  return result;
}
