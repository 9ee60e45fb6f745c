#include "app/run_sequence.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <new>

#include "app/argument_check.h"
#include "app/console.h"
#include "app/database_error_block.h"
#include "app/database_failure.h"
#include "app/environment_locale.h"
#include "app/exit_codes.h"
#include "app/failure_reason.h"
#include "app/get_ini_values.h"
#include "app/help_texts.h"
#include "app/list_values.h"
#include "app/query_runner.h"
#include "app/row_line_steps.h"
#include "app/row_text_worker.h"
#include "app/run_state.h"
#include "app/set_db_usr.h"
#include "app/sort_setting.h"
#include "app/stop_signals.h"
#include "app/timeout_setting.h"
#include "app/trace.h"
#include "app/write_file.h"
#include "download/record_format.h"
#include "lines/line_collator.h"
#include "query/data_module.h"

namespace {

// 0, or the exit code when the sort's temporary space failed. The row lines are built on
// the worker's thread; it has added them all, or is stopped and joined, before the query
// moves on to another statement, so the forms of the columns it uses stay the query's.
int RunStatementOnce(RunState& state) {
  Console& out = *state.console;
  state.StepResult = ReadFirst(state, state.Terminalname);
  if (state.DebugTrace) out.Write("Str ReadNext Schleife\n");
  if (state.StepResult == kRowFound) {
    const std::unique_ptr<RowTextWorker> worker = StartRowLines(state);
    while (state.StepResult == kRowFound) {
      if (int code = AddRowLine(state, *worker); code != 0) return code;
      state.progress.SetRows(++state.RowCount);
      state.StepResult = ReadNext(state);
    }
    if (int code = FinishRowLines(state, *worker); code != 0) return code;
  }
  if (state.DebugTrace) out.Write("End ReadNext Schleife\n");
  return 0;
}

int Run(RunState& state, int argc, const char* const* argv) {
  Console& out = *state.console;
  state.FirIndex = 0;
  state.dm1 = std::make_unique<Tdm1>();
  TakeArguments(state, argc, argv);
  if (AnswerHelpOrVersion(state)) return kExitOk;
  AnnounceStops(state);
  if ((state.StepResult = CheckLocale(state)) != 0) return state.StepResult;
  if (state.DebugTrace) out.Write("Parameter empfangen\n");
  // The login is read before the arguments are checked: a run without its converted
  // settings file ends with 99, one with a login value missing with 5, even when its command
  // line is wrong too. This order is the tool's own from its beginning, and batch jobs tell
  // their failures apart by the code they see first.
  if ((state.StepResult = SetDbUsr(state)) != 0) return state.StepResult;
  if ((state.StepResult = CheckParm(state)) != 0) return state.StepResult;
  if ((state.StepResult = TakeSortMemory(state)) != 0) return state.StepResult;
  if ((state.StepResult = TakeTimeout(state)) != 0) return state.StepResult;
  state.progress.Start();
  // The result of GetFirValues counts for nothing, and the next step overwrites it: list
  // values are optional. Without a GETFIR1 statement, or when neither list statement yields
  // a row, a statement without $parm02 runs once all the same, and one with it runs once
  // per list value, so not at all. A database error of the list statements, such as a
  // connection that cannot be made, still ends the run (RunSequence), and so does a list
  // statement that the statement file cannot give whole (a value with a NUL byte).
  state.StepResult = GetFirValues(state);
  if (state.statement_refused) return state.StepResult;
  if ((state.StepResult = GetMainStatement(state)) != 0) return state.StepResult;
  state.TempSqlStatement = state.SqlStatement;
  SetParm02(state);
  state.RowCount = 0;
  state.RowLines.StartSorting(CollationSettings::FromProcessLocale(),
                              RowLineMemory(state.sort_memory));
  if (state.Parm02Used) {
    for (int statement_run = 1; statement_run <= state.FirCount; ++statement_run) {
      if (int code = RunStatementOnce(state); code != 0) return code;
      SetParm02(state);
    }
  } else if (int code = RunStatementOnce(state); code != 0) {
    return code;
  }
  state.progress.SetPhase(ProgressLine::Phase::kSorting);
  if (int code = SortRowLines(state); code != 0) return code;
  state.progress.SetPhase(ProgressLine::Phase::kWriting);
  const int written = WriteFile(state);
  // A stop signal that came during the write, before its commit, ends the run without the
  // count message; main then ends the process as stopped by it.
  if (RecordedStopSignal() != 0) return written;
  if (written != 0) return written;
  state.progress.Finish(RecordBytes(state.RowLines.Totals()));
  out.Write(std::to_string(state.RowCount) + " Saetze kopiert in Datei " + state.Zieldatei + " \n");
  return state.statement_rejected ? kExitStatementRejected : kExitOk;
}

}  // namespace

int RunSequence(RunState& state, int argc, const char* const* argv) {
  int code = kExitUnexpected;
  try {
    code = Run(state, argc, argv);
  } catch (const ETimeout& timeout) {
    Trace(state, TimeoutTrace(timeout.DuringLogin() ? TimeoutKind::kLogin : TimeoutKind::kRequest,
                              timeout.Seconds()));
    state.console->Write(DatabaseErrorBlock(timeout.Operation(), state.dm1->Qry1.SqlText(),
                                            TimeoutMessage(timeout.Seconds())));
    KeepDatabaseFailureReason(state, TimeoutFailureReason(state, timeout));
    code = kExitDatabaseFailed;
  } catch (const EDatabaseError& error) {
    // The statement text, never the login, goes with the message.
    state.console->Write(DatabaseErrorBlock(
        error.Operation(), state.dm1 ? state.dm1->Qry1.SqlText() : std::string(), error.what()));
    // A driver that wrote outside its places ends the run as a failed database, as before.
    // A statement refused midway through its rows ends the run too, the download file
    // untouched: its rows already taken cannot be told from the others' in the store.
    FailureClass failure;
    if (error.EndsRun()) {
      failure.outcome = FailureOutcome::kRetry;
    } else if (state.dm1) {
      failure = state.dm1->VELMORANT.Classify(error);
    }
    KeepDatabaseFailureReason(state, DatabaseFailureReason(state, error, failure));
    code = DatabaseFailureExit(failure.outcome);
  } catch (const std::bad_alloc& error) {
    SetFailureReason(state, std::string("Unerwarteter Fehler: ") + std::strerror(ENOMEM) + " (" +
                                error.what() + ")");
    state.console->Write(std::string("Unerwarteter Fehler: ") + error.what() + "\n");
  } catch (const std::exception& error) {
    SetFailureReason(state, std::string("Unerwarteter Fehler: ") + error.what());
    state.console->Write(std::string("Unerwarteter Fehler: ") + error.what() + "\n");
  }
  // A run that ended otherwise than with its count message shows no closing line.
  state.progress.Stop();
  // A console that could not take the output did not stop the run, but it ends unsuccessful.
  if (code == kExitOk && state.console->Failed()) {
    SetFailureReason(
        state, "Standardausgabe: " +
                   IoFailureCause(
                       state, IoStatus::PosixError("", "write", state.console->FailureError())));
    code = kExitUnexpected;
  }
  // A run that ends with 8 for a statement refused at its open tells the first refusal.
  if (code == kExitStatementRejected) KeepDatabaseFailureReason(state, state.refusal_reason);
  if (code != kExitOk) WriteFailureReason(state);
  return code;
}
