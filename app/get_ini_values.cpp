/*
 * Reads the statement of a section from the run's statement file into SqlStatement and decides
 * what an absent or unusable statement means. Assemble is shared by both entry points.
 * GetIniValues acts only on a NUL byte. GetMainStatement also keeps a reason for a missing file,
 * section or SQL001 and prints that no statement was found.
 */
#include "app/get_ini_values.h"

#include "app/console.h"
#include "app/exit_codes.h"
#include "app/failure_reason.h"
#include "app/run_state.h"
#include "app/trace.h"
#include "base/absolute_path.h"
#include "settings/statement_file.h"

namespace {

constexpr char kWhat[] = "Anweisungsdatei";

int Assemble(RunState& state, std::string_view section, AssembledStatement& statement) {
  // Cleared first, so a failure leaves no statement of an earlier section behind.
  state.SqlStatement.clear();
  Trace(state, "Str GetIniValues\n");
  statement = AssembleStatement(StatementFilePath(state), section);
  state.SqlStatement = std::move(statement.text);
  Trace(state, "  >>>>> SQL-Statemant <<<<<\n");
  Trace(state, "  '" + state.SqlStatement + "'\n");
  // A NUL byte or a missing first line ends with 3 before the end trace; the callers tell the two
  // apart by nul_key.
  if (!statement.nul_key.empty() || !statement.has_first_line) return kExitNoStatement;
  Trace(state, "End GetIniValues\n");
  return 0;
}

std::string NoStatementReason(const RunState& state, const AssembledStatement& statement) {
  const std::string file = StatementFilePath(state);
  // A file that could not be read gives the system's reason; otherwise the file was read and the
  // section or its SQL001 value is missing.
  if (!statement.failure.ok()) return IoFailureReason(state, kWhat, file, statement.failure);
  const std::string where = std::string(kWhat) + " " + AbsolutePath(file) + ": ";
  if (!statement.has_section) return where + "keine Sektion [" + state.Sektionsname + "]";
  return where + "Sektion [" + state.Sektionsname + "] ohne Wert fuer SQL001";
}

// A value with a NUL byte would end the statement there for the driver, and the statement
// would run cut, unseen: the run ends instead, whichever section holds it.
int RefuseNul(RunState& state, std::string_view section, const AssembledStatement& statement) {
  const std::string file = StatementFilePath(state);
  state.statement_refused = true;
  SetFailureReason(state, std::string(kWhat) + " " + AbsolutePath(file) + ": Sektion [" +
                              std::string(section) + "]: Wert fuer " + statement.nul_key +
                              " enthaelt ein NUL-Zeichen");
  state.console->Write("Keine SQL-Anweisung in Sektion '" + std::string(section) +
                       "' der Datei " + file + "\n");
  return kExitNoStatement;
}

}  // namespace

std::string StatementFilePath(const RunState& state) {
  return StatementFileName(state.executable_path, state.DbSys, state.statement_directory);
}

int GetIniValues(RunState& state, std::string_view section) {
  AssembledStatement statement;
  const int code = Assemble(state, section, statement);
  // Without a NUL byte, a missing statement returns 3 here with no reason kept and nothing
  // printed.
  if (!statement.nul_key.empty()) return RefuseNul(state, section, statement);
  return code;
}

int GetMainStatement(RunState& state) {
  AssembledStatement statement;
  const int code = Assemble(state, state.Sektionsname, statement);
  if (code == 0) return 0;
  if (!statement.nul_key.empty()) return RefuseNul(state, state.Sektionsname, statement);
  SetFailureReason(state, NoStatementReason(state, statement));
  state.console->Write("Keine SQL-Anweisung in Sektion '" + state.Sektionsname + "' der Datei " +
                       StatementFilePath(state) + "\n");
  return code;
}
