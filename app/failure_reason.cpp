/*
 * Builds and keeps the reason line of a failure, and writes it, warnings and stop reasons to
 * standard error with the tool's prefix. SetFailureReason and KeepDatabaseFailureReason keep only
 * the first reason, flattened to one line. WriteFailureReason writes that reason at the end of a
 * failed run. IoFailureReason and IoFailureCause put an IoStatus into words, naming paths in
 * absolute form and the effective user where permission is in question.
 */
#include "app/failure_reason.h"

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "app/console.h"
#include "app/one_line.h"
#include "app/run_state.h"
#include "app/stop_signals.h"
#include "app/trace.h"
#include "base/absolute_path.h"
#include "download/target_path.h"

namespace {

constexpr char kPrefix[] = "QUARNELSTROBEX.EXE: ";

// An empty name would print as nothing, so it is shown as "(leerer Name)".
std::string Shown(std::string_view path) {
  return path.empty() ? std::string("(leerer Name)") : AbsolutePath(path);
}

// The user the run runs as, for a lacking permission.
std::string UserName() {
  const uid_t uid = ::geteuid();
  const passwd* user = ::getpwuid(uid);
  // Without a passwd entry the number is shown instead, e.g. "uid 1001".
  return user != nullptr ? std::string(user->pw_name) : "uid " + std::to_string(uid);
}

const char* SignalName(int signal) {
  switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
  }
  // Any other signal is named only as "Signal".
  return "Signal";
}

}  // namespace

std::string IoFailureCause(const RunState& state, const IoStatus& failure) {
  // A refusal by a rule of the tool returns its words; kNone falls through to the system's error.
  switch (failure.refusal()) {
    case IoRefusal::kNone: break;
    case IoRefusal::kNotRegularFile: return "keine regulaere Datei";
    case IoRefusal::kOtherUsersLink:
      return "ist ein Verweis eines anderen Benutzers im gemeinsamen Verzeichnis " +
             Shown(DirectoryOf(failure.path())) + " und wird nicht verfolgt (nur Verweise von " +
             UserName() + " und vom Besitzer des Verzeichnisses)";
    case IoRefusal::kOtherUsersDirectory:
      return "ist ein Verzeichnis eines anderen Benutzers im gemeinsamen Verzeichnis " +
             Shown(DirectoryOf(failure.path())) + " und wird nicht betreten (nur Verzeichnisse von " +
             UserName() + " und vom Besitzer des Verzeichnisses)";
    case IoRefusal::kOtherUsersEntry:
      return "gehoert einem anderen Benutzer im gemeinsamen Verzeichnis " +
             Shown(DirectoryOf(failure.path())) + " und wird nicht benutzt (nur Eintraege von " +
             UserName() + " und vom Besitzer des Verzeichnisses)";
    case IoRefusal::kOtherNames:
      return "hat weitere Namen (harte Verweise) und wird im gemeinsamen Verzeichnis " +
             Shown(DirectoryOf(failure.path())) +
             " nicht benutzt (dort nur Dateien mit einem einzigen Namen)";
  }
  const std::string_view call = failure.operation();
  // A lock wait that ran out is described by its bound, not by strerror of ETIMEDOUT.
  if (call == "flock" && failure.error() == ETIMEDOUT) {
    return "ein anderer Prozess hielt die Sperre (flock) laenger, als QUARNELSTROBEX_TIMEOUT=" +
           std::to_string(state.timeout_seconds) + " erlaubt";
  }
  std::string cause = std::strerror(failure.error());
  cause.append(" (").append(call);
  // A permission failure adds the effective user, as in "Permission denied (open, Benutzer
  // <name>)" under an English locale.
  if (failure.error() == EACCES || failure.error() == EPERM) cause += ", Benutzer " + UserName();
  return cause + ")";
}

std::string IoFailureReason(const RunState& state, std::string_view what, std::string_view path,
                            const IoStatus& failure) {
  std::string reason = std::string(what) + " " + Shown(path) + ": ";
  const std::string failed = Shown(failure.path());
  // The failing path is inserted only when it differs from the subject, with "Verzeichnis " before
  // it for a directory: a write to /srv/out.dta that fails in /srv gives "... /srv/out.dta:
  // Verzeichnis /srv: ...".
  if (!failure.path().empty() && failed != Shown(path)) {
    reason += (failure.directory() ? "Verzeichnis " : "") + failed + ": ";
  }
  return reason + IoFailureCause(state, failure);
}

void SetFailureReason(RunState& state, std::string reason) {
  if (!state.failure_reason.empty()) return;
  // Traced after keeping, so the trace shows the flattened one-line form.
  KeepDatabaseFailureReason(state, std::move(reason));
  Trace(state, "  Grund: " + state.failure_reason + "\n");
}

void KeepDatabaseFailureReason(RunState& state, std::string reason) {
  if (!state.failure_reason.empty()) return;
  // One line, whatever bytes a name brought.
  reason = OneLine(std::move(reason));
  state.failure_reason = std::move(reason);
}

void WriteWarning(RunState& state, std::string warning) {
  warning = OneLine(std::move(warning));
  Trace(state, "  Warnung: " + warning + "\n");
  state.console->WriteError(kPrefix + ("Warnung: " + warning) + "\n");
}

void WriteFailureReason(RunState& state) {
  if (state.failure_reason.empty()) return;
  state.console->WriteError(kPrefix + state.failure_reason + "\n");
}

void AnnounceStops(RunState& state) {
  // A line that a progress line or the terminal's echo of ^C left open is ended first.
  const std::string start = ::isatty(STDERR_FILENO) ? "\n" : "";
  AnnounceStopSignals([&](int signal) {
    const std::string reason = std::string(SignalName(signal)) +
                               ": Lauf abgebrochen, bevor die Zieldatei " + Shown(state.Zieldatei) +
                               " geschrieben wurde; sie ist unveraendert";
    return StopAnnouncement{start + kPrefix + reason + "\n",
                            state.DebugTrace ? "  Grund: " + reason + "\n" : std::string()};
  });
}

void ReportStop(RunState& state, int signal) {
  const std::string reason = std::string(SignalName(signal)) + ": Lauf angehalten; die Zieldatei " +
                             Shown(state.Zieldatei) + " blieb, wie sie war";
  Trace(state, "  Grund: " + reason + "\n");
  state.console->WriteError(kPrefix + reason + "\n");
}
