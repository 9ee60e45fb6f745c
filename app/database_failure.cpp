/*
 * Turns a classed database failure or a timeout into an exit code and a one-line reason. The
 * reason starts with the operation and the alias of dm1's data source. It then names the deciding
 * diagnostic record or the error's own text, and ends with the outcome in words. TimeoutReasonTail
 * builds the same tail for a timeout, and TimeoutFailureReason reuses it without its line end.
 */
#include "app/database_failure.h"

#include "app/exit_codes.h"
#include "app/run_state.h"
#include "query/call_watch.h"
#include "query/data_module.h"
#include "query/database_error.h"
#include "query/failure_class.h"

namespace {

// The outcome in words: what the operator or the job does next.
const char* OutcomeWords(FailureOutcome outcome) {
  switch (outcome) {
    case FailureOutcome::kRetry:
      return "ein neuer Lauf kann gelingen";
    case FailureOutcome::kLoginOrDataSource:
      return "Anmeldung oder Datenquelle berichtigen; ein neuer Lauf hilft nicht";
    case FailureOutcome::kStatementRefused:
      break;
  }
  // kStatementRefused breaks out to here, as would any value outside the enum.
  return "Anweisung berichtigen";
}

// A driver's text on one line: its line ends and other control characters as blanks, runs
// of blanks as one.
std::string OneLine(std::string_view text) {
  std::string line;
  for (char c : text) {
    // Control bytes, DEL and blanks count as blank, and a blank is dropped at the start or after
    // another, so "a\r\n  b " becomes "a b" once the trailing blank is cut; bytes above 0x7f stay.
    const bool blank = static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == ' ';
    if (blank && (line.empty() || line.back() == ' ')) continue;
    line.push_back(blank ? ' ' : c);
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// ", Datenquelle <name>: ", what follows the operation.
std::string AfterOperation(const RunState& state) {
  // Without dm1 the name is empty, giving ", Datenquelle : ".
  const std::string source = state.dm1 ? OneLine(state.dm1->VELMORANT.AliasName()) : "";
  return ", Datenquelle " + source + ": ";
}

std::string Head(const RunState& state, std::string_view operation) {
  return "Datenbank " + std::string(operation) + AfterOperation(state);
}

// For a data source or driver that the driver manager did not find: what it found.
std::string DataSourceFound(const DataSourcePlace& place) {
  // Checks in the order of the lookup: no file holds the source, the source names no driver, the
  // driver is not registered, else the registered driver's file.
  if (place.file.empty()) {
    return "; die Datenquelle steht weder in " + place.user_file + " noch in " +
           place.system_file;
  }
  if (place.driver.empty()) return "; die Datenquelle in " + place.file + " nennt keinen Treiber";
  if (place.driver_file.empty()) {
    return "; die Datenquelle steht in " + place.file + ", ihr Treiber " + place.driver +
           " ist in " + place.registry + " nicht eingetragen";
  }
  return "; die Datenquelle steht in " + place.file + ", ihr Treiber " + place.driver +
         " ist eingetragen (" + place.driver_file + ")";
}

}  // namespace

int DatabaseFailureExit(FailureOutcome outcome) {
  switch (outcome) {
    case FailureOutcome::kRetry:
      return kExitDatabaseFailed;
    case FailureOutcome::kLoginOrDataSource:
      return kExitLoginOrDataSource;
    case FailureOutcome::kStatementRefused:
      break;
  }
  return kExitStatementRejected;
}

std::string DatabaseFailureReason(const RunState& state, const EDatabaseError& error,
                                  const FailureClass& failure) {
  std::string reason = Head(state, error.Operation());
  if (failure.deciding_record) {
    // deciding_record is an index into the error's own records.
    const DiagnosticRecord& record = error.Records()[*failure.deciding_record];
    reason += "SQLSTATE " + record.state + ", Code " + std::to_string(record.native) + ": " +
              OneLine(record.message);
    // IM002 is ODBC's state for a data source or driver not found, so what the driver manager did
    // find is added.
    if (record.state == "IM002" && state.dm1) reason += DataSourceFound(state.dm1->VELMORANT.Place());
  } else {
    reason += OneLine(error.what());
  }
  return reason + "; " + OutcomeWords(failure.outcome);
}

std::string TimeoutFailureReason(const RunState& state, const ETimeout& timeout) {
  std::string tail = TimeoutReasonTail(state, timeout.Seconds());
  tail.pop_back();  // the line end, which the reason line adds
  return "Datenbank " + timeout.Operation() + tail;
}

std::string TimeoutReasonTail(const RunState& state, int seconds) {
  // A bound of 0 or less means no setting was given, so the login's own bound is named instead.
  const std::string bound =
      state.timeout_seconds > 0
          ? "QUARNELSTROBEX_TIMEOUT=" + std::to_string(state.timeout_seconds)
          : "ohne QUARNELSTROBEX_TIMEOUT die Grenze der Anmeldung";
  return AfterOperation(state) + "keine Antwort innerhalb von " + std::to_string(seconds) +
         " s (" + bound + "); " + OutcomeWords(FailureOutcome::kRetry) + "\n";
}
