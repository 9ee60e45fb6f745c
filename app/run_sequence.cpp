#include "app/run_sequence.h"

#include <exception>

#include "app/argument_check.h"
#include "app/run_state.h"
#include "download/download_file_writer.h"
#include "download/row_line_builder.h"
#include "download/row_line_sort.h"
#include "query/list_values.h"
#include "query/query_runner.h"
#include "settings/database_login.h"
#include "settings/statement_file.h"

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
              StatementFileName(state.executablePath, state.DbSys) + "\n");
    return state.StepResult;
  }
  state.TempSqlStatement = state.SqlStatement;
  SetParm02(state);
  state.RowCount = 0;
  StartSortingRowLines(state);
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
    state.console->Write("Exception bei Datenbank " + error.Operation() + "\n" +
                         (state.dm1 ? state.dm1->Qry1.SqlText() : std::string()) + error.what() +
                         "\n\n");
    code = kExitDatabaseError;
  } catch (const std::exception& error) {
    state.console->Write(std::string("Unerwarteter Fehler: ") + error.what() + "\n");
  }
  state.console->Flush();
  return code;
}
