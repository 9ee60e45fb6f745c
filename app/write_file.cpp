#include "app/write_file.h"

#include <chrono>

#include "app/console.h"
#include "app/exit_codes.h"
#include "app/failure_reason.h"
#include "app/run_state.h"
#include "app/spill_failure.h"
#include "app/stop_signals.h"
#include "app/timeout_setting.h"
#include "app/trace.h"
#include "download/download_file_writer.h"

namespace {

// The writer's link to the run: a recorded stop signal stops the write before its commit and
// none after it, waiting for another run shows in the trace, and QUARNELSTROBEX_TIMEOUT
// bounds each wait.
class RunWriteControl final : public WriteControl {
 public:
  explicit RunWriteControl(RunState& state) : state_(state) {}
  bool StopRequested() const override { return RecordedStopSignal() != 0; }
  // From the commit on a stop signal no longer changes the outcome.
  bool BeginCommit() override { return CommitUnlessStopped(); }
  void Waiting() override {
    Trace(state_, "Warte auf die Zieldatei, die ein anderer Lauf schreibt\n");
    wait_start_ = std::chrono::steady_clock::now();
  }
  bool KeepWaiting() override {
    const int bound = state_.timeout_seconds;
    if (bound == 0 || std::chrono::steady_clock::now() - wait_start_ < std::chrono::seconds(bound)) {
      return true;
    }
    Trace(state_, TimeoutTrace(TimeoutKind::kTargetLock, bound));
    return false;
  }

 private:
  RunState& state_;
  std::chrono::steady_clock::time_point wait_start_;
};

}  // namespace

int WriteFile(RunState& state) {
  Trace(state, "Str WriteFile\n");
  if (state.RowLines.Count() > 0) {
    RecordStopSignals();
    const WriteMode mode = state.ReplaceFlag == "1" ? WriteMode::kReplace : WriteMode::kAppend;
    RunWriteControl control(state);
    const WriteResult result = WriteDownloadFile(state.Zieldatei, mode, state.RowLines, control);
    switch (result.outcome) {
      case WriteOutcome::kWritten: break;
      case WriteOutcome::kStopped: return 0;
      case WriteOutcome::kLinesFailed:
        // A run file could not be read back: the target was left as it was.
        ReportSpillFailure(state, result.failure);
        Trace(state, "End WriteFile\n");
        return kExitSortSpace;
      case WriteOutcome::kFailed:
        SetFailureReason(state,
                         IoFailureReason(state, "Zieldatei", state.Zieldatei, result.failure));
        state.console->Write("Datei konnte nicht erstellt werden:\n" + state.Zieldatei + "\n");
        Trace(state, "End WriteFile\n");
        return kExitDownloadFileFailed;
    }
  }
  Trace(state, "End WriteFile\n");
  return 0;
}
