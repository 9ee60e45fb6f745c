/*
 * Runs the working statement on Qry1 and walks its rows. ReadFirst puts the value in place of
 * $parm01, closes and refills the query, prepares it only when it is not prepared, opens it and
 * stands on its first row; ReadNext then steps on. Open and FindFirst failures are printed with
 * the statement text and end as kNoRow. With DebugTrace set, every step is written to the console,
 * followed by a pause.
 */
#include "query/query_runner.h"

#include "app/run_state.h"
#include "query/placeholder.h"

namespace {

constexpr int kTracePause = 100;

void Trace(RunState& state, std::string_view line) {
  if (!state.DebugTrace) return;
  state.console->Write(line);
  state.console->Flush();
  state.pause(kTracePause);
}

void ReportCaught(RunState& state, const char* operation, const EDatabaseError& error) {
  state.console->Write(std::string("Exception bei Datenbank ") + operation + "\n" +
                       state.dm1->Qry1.SqlText() + error.what() + "\n\n");
}

}  // namespace

LiteralQuoting QuotingFor(RunState& state, std::string_view placeholder, std::string_view value) {
  // The database's own quoting is asked for only when QuotingMatters says it does for this
  // statement, placeholder and value.
  if (!QuotingMatters(state.TempSqlStatement, placeholder, value)) return LiteralQuoting::kStandard;
  return state.dm1->VELMORANT.Quoting("Prepare");
}

int ReadFirst(RunState& state, std::string_view value) {
  Query& query = state.dm1->Qry1;
  Trace(state, "Str ReadFirst\n");
  ReplacePlaceholder(state.TempSqlStatement, "$parm01", value, QuotingFor(state, "$parm01", value));
  Trace(state, "  >>>>> Temp-SQL-Statemant <<<<<\n  '" + state.TempSqlStatement + "'\n");
  Trace(state, "  Datenbank Close\n");
  query.Close();
  Trace(state, "  Datenbank SQL-Clear\n");
  query.ClearSql();
  Trace(state, "  Datenbank AddSql\n");
  query.AddSql(state.TempSqlStatement);
  Trace(state, "  Datenbank Prepare\n");
  if (!query.Prepared()) query.Prepare();
  Trace(state, "  Datenbank Open\n");
  try {
    query.Open();
  } catch (const EDatabaseError& error) {
    ReportCaught(state, "Open", error);
  }
  Trace(state, "  Datenbank FindFirst\n");
  bool found = false;
  // After a failed Open the query is closed, so FindFirst fails too; its error is caught as well,
  // and found stays false.
  try {
    found = query.FindFirst();
  } catch (const EDatabaseError& error) {
    ReportCaught(state, "FindFirst", error);
  }
  Trace(state, "End ReadFirst\n");
  return found ? kRowFound : kNoRow;
}

int ReadNext(RunState& state) { return state.dm1->Qry1.FindNext() ? kRowFound : kNoRow; }
