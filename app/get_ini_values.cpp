#include "app/get_ini_values.h"

#include "app/exit_codes.h"
#include "app/run_state.h"
#include "app/trace.h"
#include "settings/statement_file.h"

std::string StatementFilePath(const RunState& state) {
  return StatementFileName(state.executablePath, state.DbSys, state.statementDirectory);
}

int GetIniValues(RunState& state, std::string_view section) {
  state.SqlStatement.clear();
  Trace(state, "Str GetIniValues\n");
  AssembledStatement statement = AssembleStatement(StatementFilePath(state), section);
  state.SqlStatement = std::move(statement.text);
  Trace(state, "  >>>>> SQL-Statemant <<<<<\n");
  Trace(state, "  '" + state.SqlStatement + "'\n");
  if (!statement.has_first_line) return kExitNoStatement;
  Trace(state, "End GetIniValues\n");
  return 0;
}
