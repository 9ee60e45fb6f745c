#include "app/query_runner.h"

#include <utility>

#include "app/console.h"
#include "app/database_error_block.h"
#include "app/run_state.h"
#include "app/trace.h"
#include "query/data_module.h"
#include "query/locale_text.h"
#include "query/placeholder.h"

namespace {

void ReportCaught(RunState& state, const char* operation, const EDatabaseError& error) {
  state.console->Write(DatabaseErrorBlock(operation, state.dm1->Qry1.SqlText(), error.what()));
}

}  // namespace

int SubstituteValue(RunState& state, std::string_view placeholder, std::string_view value) {
  const LiteralRules rules = RulesMatter(state.TempSqlStatement, placeholder, value)
                                 ? state.dm1->VELMORANT.Rules("Prepare")
                                 : LiteralRules{};
  const Substitution substitution =
      ReplacePlaceholder(state.TempSqlStatement, placeholder, value, rules);
  if (substitution.invalid && state.unsafeValue.empty()) {
    const std::string set_name =
        rules.character_set_name.empty() ? "(unbekannt)" : rules.character_set_name;
    state.unsafeValue =
        state.dm1->Qry1.Name + ": " + LocaleText("Der Wert für ") + std::string(placeholder) +
        LocaleText(" ist kein gültiger Text im Zeichensatz ") + set_name + " der Verbindung";
  }
  return substitution.count;
}

int ReadFirst(RunState& state, std::string_view value) {
  Query& query = state.dm1->Qry1;
  TraceAndPause(state, "Str ReadFirst\n");
  SubstituteValue(state, "$parm01", value);
  TraceAndPause(state, "  >>>>> Temp-SQL-Statemant <<<<<\n  '" + state.TempSqlStatement + "'\n");
  TraceAndPause(state, "  Datenbank Close\n");
  query.Close();
  TraceAndPause(state, "  Datenbank SQL-Clear\n");
  query.ClearSql();
  TraceAndPause(state, "  Datenbank AddSql\n");
  query.AddSql(state.TempSqlStatement);
  // A value that no literal of the connection can hold keeps the statement from the
  // database altogether.
  std::string unsafe_value = std::exchange(state.unsafeValue, std::string());
  TraceAndPause(state, "  Datenbank Prepare\n");
  if (unsafe_value.empty() && !query.Prepared()) query.Prepare();
  TraceAndPause(state, "  Datenbank Open\n");
  // A statement without a result set has run as it should; neither its open nor the find
  // first on the closed query after it is a refusal.
  bool no_result_set = false;
  // A database that did not answer, a connection lost and a server that failed end the run;
  // a refused statement does not.
  try {
    if (!unsafe_value.empty()) throw EDatabaseError(unsafe_value, "Open");
    query.Open();
  } catch (const ETimeout&) {
    throw;
  } catch (const EDatabaseError& error) {
    if (error.EndsRun() || state.dm1->VELMORANT.ConnectionFailed(error)) throw;
    ReportCaught(state, "Open", error);
    no_result_set = dynamic_cast<const ENoResultSet*>(&error) != nullptr;
    if (!no_result_set) state.statementRejected = true;
  }
  TraceAndPause(state, "  Datenbank FindFirst\n");
  // After a failed open the query is closed, and FindFirst is called all the same: it fails
  // on the closed query, and its block ("Exception bei Datenbank FindFirst", the statement,
  // "Qry1: Operation bei geschlossener Datenmenge nicht ausführbar") follows the open's. So
  // a refused statement prints two blocks, as it always has; the output is what callers
  // know the tool by, and it stays.
  bool found = false;
  try {
    found = query.FindFirst();
  } catch (const ETimeout&) {
    throw;
  } catch (const EDatabaseError& error) {
    ReportCaught(state, "FindFirst", error);
    if (!no_result_set) state.statementRejected = true;
  }
  TraceAndPause(state, "End ReadFirst\n");
  return found ? kRowFound : kNoRow;
}

int ReadNext(RunState& state) { return state.dm1->Qry1.FindNext() ? kRowFound : kNoRow; }
