#include "app/run_sequence.h"

#include <exception>

#include "app/argument_check.h"
#include "app/database_error_block.h"
#include "app/exit_codes.h"
#include "app/get_ini_values.h"
#include "app/list_values.h"
#include "app/query_runner.h"
#include "app/row_line_steps.h"
#include "app/run_state.h"
#include "app/set_db_usr.h"
#include "app/write_file.h"

namespace {

void RunStatementOnce(RunState& state) {
  Console& out = *state.console;
  state.StepResult = ReadFirst(state, state.Terminalname);
  if (state.DebugTrace) out.Write("Str ReadNext Schleife\n");
  while (state.StepResult == kRowFound) {
    BuildRowLine(state);
    AddRowLine(state);
    ++state.RowCount;
    state.StepResult = ReadNext(state);
  }
  if (state.DebugTrace) out.Write("End ReadNext Schleife\n");
}

int Run(RunState& state, int argc, const char* const* argv) {
  Console& out = *state.console;
  state.FirIndex = 0;
  state.dm1 = std::make_unique<Tdm1>();
  TakeArguments(state, argc, argv);
  if (state.DebugTrace) out.Write("Parameter empfangen\n");
  if ((state.StepResult = SetDbUsr(state)) != 0) return state.StepResult;
  if ((state.StepResult = CheckParm(state)) != 0) return state.StepResult;
  state.StepResult = GetFirValues(state);
  if ((state.StepResult = GetIniValues(state, state.Sektionsname)) != 0) {
    out.Write("Keine SQL-Anweisung in Sektion '" + state.Sektionsname + "' der Datei " +
              StatementFilePath(state) + "\n");
    return state.StepResult;
  }
  state.TempSqlStatement = state.SqlStatement;
  SetParm02(state);
  state.RowCount = 0;
  state.RowLines.StartSorting(CollationSettings::FromProcessLocale());
  if (state.Parm02Used) {
    for (int run = 1; run <= state.FirCount; ++run) {
      RunStatementOnce(state);
      SetParm02(state);
    }
  } else {
    RunStatementOnce(state);
  }
  SortRowLines(state);
  if (WriteFile(state) != 0) return kExitDownloadFile;
  out.Write(std::to_string(state.RowCount) + " Saetze kopiert in Datei " + state.Zieldatei + " \n");
  return kExitOk;
}

}  // namespace

int RunSequence(RunState& state, int argc, const char* const* argv) {
  int code = kExitUnexpected;
  try {
    code = Run(state, argc, argv);
  } catch (const EDatabaseError& error) {
    // The statement text, never the login, goes with the message.
    state.console->Write(DatabaseErrorBlock(
        error.Operation(), state.dm1 ? state.dm1->Qry1.SqlText() : std::string(), error.what()));
    code = kExitDatabaseError;
  } catch (const std::exception& error) {
    state.console->Write(std::string("Unerwarteter Fehler: ") + error.what() + "\n");
  }
  return code;
}
