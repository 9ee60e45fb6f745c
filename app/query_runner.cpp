#include "app/query_runner.h"

#include <utility>

#include "app/console.h"
#include "app/database_error_block.h"
#include "app/database_failure.h"
#include "app/run_state.h"
#include "app/trace.h"
#include "query/data_module.h"
#include "text/locale_text.h"
#include "text/placeholder.h"

namespace {

void KeepRefusalReason(RunState& state, std::string reason) {
  if (state.refusal_reason.empty()) state.refusal_reason = std::move(reason);
}

void ReportCaught(RunState& state, const char* operation, std::string_view message) {
  state.console->Write(DatabaseErrorBlock(operation, state.dm1->Qry1.SqlText(), message));
}

// How the open of a statement run ended, when the run goes on.
enum class Opened {
  kRows,         // the statement runs, and its rows can be read
  kRefused,      // the database refused the statement, or the tool did before it
  kNoResultSet,  // the statement ran, but yields no rows (an UPDATE)
};

// Opens the working statement, unless `refusal` says why it must not run: then its open
// is reported as the database's refusal would be. A database that failed, or a login or
// data source that is wrong, rather than a refused statement, ends the run: the error
// passes. The first refusal of a run is its reason line.
Opened OpenStatement(RunState& state, const std::string& refusal) {
  if (!refusal.empty()) {
    ReportCaught(state, "Open", refusal);
    KeepRefusalReason(state, DatabaseFailureReason(state, EDatabaseError(refusal, "Open"), {}));
    return Opened::kRefused;
  }
  try {
    state.dm1->Qry1.Open();
  } catch (const EDatabaseError& error) {
    const FailureClass failure = state.dm1->VELMORANT.Classify(error);
    if (error.EndsRun() || failure.outcome != FailureOutcome::kStatementRefused) throw;
    ReportCaught(state, "Open", error.what());
    if (dynamic_cast<const ENoResultSet*>(&error) != nullptr) return Opened::kNoResultSet;
    KeepRefusalReason(state, DatabaseFailureReason(state, error, failure));
    return Opened::kRefused;
  }
  return Opened::kRows;
}

}  // namespace

int SubstituteValue(RunState& state, std::string_view placeholder, std::string_view value) {
  const LiteralRules rules = RulesMatter(state.TempSqlStatement, placeholder, value)
                                 ? state.dm1->VELMORANT.Rules("Prepare")
                                 : LiteralRules{};
  const Substitution substitution =
      ReplacePlaceholder(state.TempSqlStatement, placeholder, value, rules);
  if (substitution.invalid && state.value_refusal.empty()) {
    const std::string set_name =
        rules.character_set_name.empty() ? "(unbekannt)" : rules.character_set_name;
    state.value_refusal =
        state.dm1->Qry1.Name + ": " + LocaleText("Der Wert für ") + std::string(placeholder) +
        LocaleText(" ist kein gültiger Text im Zeichensatz ") + set_name + " der Verbindung";
  }
  return substitution.count;
}

RowResult ReadFirst(RunState& state, std::string_view value) {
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
  const std::string refusal = std::exchange(state.value_refusal, std::string());
  TraceAndPause(state, "  Datenbank Prepare\n");
  if (refusal.empty() && !query.Prepared()) query.Prepare();
  TraceAndPause(state, "  Datenbank Open\n");
  // A statement without a result set has run as it should; neither its open nor the find
  // first on the closed query after it is a refusal.
  const Opened opened = OpenStatement(state, refusal);
  if (opened == Opened::kRefused) state.statement_rejected = true;
  TraceAndPause(state, "  Datenbank FindFirst\n");
  // After a failed open the query is closed, and FindFirst is called all the same: it fails
  // on the closed query, and its block ("Exception bei Datenbank FindFirst", the statement,
  // "Qry1: Operation bei geschlossener Datenmenge nicht ausführbar") follows the open's. So
  // a refused statement prints two blocks, as it always has; the output is what callers
  // know the tool by, and it stays.
  bool found = false;
  try {
    found = query.FindFirst();
  } catch (const EDatabaseError& error) {
    ReportCaught(state, "FindFirst", error.what());
    if (opened != Opened::kNoResultSet) state.statement_rejected = true;
  }
  TraceAndPause(state, "End ReadFirst\n");
  return found ? kRowFound : kNoRow;
}

RowResult ReadNext(RunState& state) { return state.dm1->Qry1.FindNext() ? kRowFound : kNoRow; }
