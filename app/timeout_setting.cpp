/*
 * Reads QUARNELSTROBEX_TIMEOUT into the run state, hands the driver-call watch its bounds, and
 * builds the texts that a timeout prints. TakeTimeout parses the value and stores it in
 * timeout_seconds. It then passes WatchDriverCalls a login bound, and a request bound only when
 * the setting is given. StalledCallBound fills each bound with the trace, block tail and reason
 * tail of a stalled call. RunSequence uses TimeoutMessage and TimeoutTrace as well, when a timeout
 * exception reaches it.
 */
#include "app/timeout_setting.h"

#include <cstdlib>

#include "app/console.h"
#include "app/database_error_block.h"
#include "app/database_failure.h"
#include "app/exit_codes.h"
#include "app/failure_reason.h"
#include "app/run_state.h"
#include "query/call_watch.h"

namespace {

// Singular only for exactly one: 1 Sekunde, 30 Sekunden.
std::string Seconds(int seconds) {
  return std::to_string(seconds) + (seconds == 1 ? " Sekunde" : " Sekunden");
}

// What a run that ends without its driver prints for `kind`: the trace lines when tracing,
// and the block's message.
CallBound StalledCallBound(const RunState& state, TimeoutKind kind, int seconds) {
  CallBound bound;
  bound.seconds = seconds;
  // The trace lines depend on DebugTrace as it stands when TakeTimeout runs, since the texts are
  // built now and not when a call stalls.
  if (state.DebugTrace) {
    bound.before = TimeoutTrace(kind, seconds) +
                   "Der ODBC-Treiber kehrt nicht zurueck; der Lauf endet ohne ihn\n";
  }
  bound.tail = DatabaseErrorTail(TimeoutMessage(seconds));
  bound.reason_tail = TimeoutReasonTail(state, seconds);
  return bound;
}

}  // namespace

std::optional<int> ParseTimeout(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int seconds = 0;
  for (char c : text) {
    // Signs, spaces and any other non-digit refuse the whole text.
    if (c < '0' || c > '9') return std::nullopt;
    seconds = seconds * 10 + (c - '0');
    // Checked after every digit, so seconds never passes 864009 and cannot overflow int: "86401"
    // and "999999999999" are refused.
    if (seconds > kMaxTimeout) return std::nullopt;
  }
  // "0" and "000" are refused; leading zeros are otherwise allowed, so "0060" gives 60.
  if (seconds < 1) return std::nullopt;
  return seconds;
}

int TakeTimeout(RunState& state) {
  std::optional<int> timeout;
  if (const char* value = std::getenv("QUARNELSTROBEX_TIMEOUT"); value != nullptr) {
    timeout = ParseTimeout(value);
    if (!timeout) {
      SetFailureReason(state, std::string("QUARNELSTROBEX_TIMEOUT='") + value +
                                  "' ist keine ganze Zahl von 1 bis 86400");
      state.console->Write(std::string("Ungueltige Zeitgrenze: QUARNELSTROBEX_TIMEOUT=") + value +
                           "\nErlaubt ist eine ganze Zahl von Sekunden von 1 bis 86400.\n");
      return kExitUnusableSetting;
    }
  }
  // 0 here marks the setting as absent.
  state.timeout_seconds = timeout.value_or(0);
  CallBounds bounds;
  // The login is always bounded, by kDefaultLoginTimeout when the setting is absent.
  bounds.login =
      StalledCallBound(state, TimeoutKind::kLogin, timeout.value_or(kDefaultLoginTimeout));
  // Without the setting, no request bound is given.
  if (timeout) bounds.request = StalledCallBound(state, TimeoutKind::kRequest, *timeout);
  WatchDriverCalls(bounds);
  return 0;
}

std::string TimeoutMessage(int seconds) {
  return "Die Datenbank hat nicht innerhalb von " + Seconds(seconds) + " geantwortet";
}

std::string TimeoutTrace(TimeoutKind kind, int seconds) {
  // Every kind but login and request, that is kTargetLock, names the wait for the download file.
  const char* what = kind == TimeoutKind::kLogin     ? "der Anmeldung"
                     : kind == TimeoutKind::kRequest ? "der Datenbankanfrage"
                                                     : "des Wartens auf die Zieldatei";
  return std::string("Zeitgrenze ") + what + " abgelaufen: " + Seconds(seconds) + "\n";
}
