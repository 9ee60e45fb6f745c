#pragma once
// The reason line. Every failure that ends a run gets one line on standard error, after the run's own message on
// standard output, which stays as it was: "QUARNELSTROBEX.EXE: ", what failed with the
// absolute path where a file is concerned, and why: the system's reason (strerror of the
// failed call's errno, in the language of the locale) with the call, or a rule of the tool
// in words. Under /D the trace shows the same reason where the failure is found. A
// successful run writes nothing there. See doc/design.md, "Failures".

#include <string>
#include <string_view>

#include "base/io_status.h"

struct RunState;

// Said where the tool did not find what it looks for from the working directory.
inline constexpr char kHelpHint[] =
    "QUARNELSTROBEX.EXE --help zeigt die Verwendung und wo gesucht wird";

// "<what> <absolute path>: <why>", the why made from `failure` alone. Where the failure
// names another path than `path` (its directory, the file that a link leads to), that path
// comes before the why.
std::string IoFailureReason(const RunState& state, std::string_view what, std::string_view path,
                            const IoStatus& failure);

// The why of IoFailureReason alone: a rule of the tool in words, or the system's reason
// and the call.
std::string IoFailureCause(const RunState& state, const IoStatus& failure);

// Keeps `reason` as the reason of the failure that ends the run, and traces it. The first
// reason kept counts.
void SetFailureReason(RunState& state, std::string reason);
// The same for a database failure, without the trace: its block on standard output says it
// there already, and standard output stays as it was.
void KeepDatabaseFailureReason(RunState& state, std::string reason);

// Writes the reason kept to standard error, when there is one; for a run that ends
// unsuccessfully, once, at its end.
void WriteFailureReason(RunState& state);

// Writes `warning` to standard error at once, as "QUARNELSTROBEX.EXE: Warnung: ..." on a
// line of its own, and traces it: something the operator should mend, for which the run
// goes on.
void WriteWarning(RunState& state, std::string warning);

// From now on until the write of the download file, a stop signal writes its reason (the
// download file untouched) before it ends the run (stop_signals.h).
void AnnounceStops(RunState& state);

// Traces and writes the reason of a run that a stop signal ended during the write: the
// signal, and that the download file was left as it was. A stop only counts before the
// commit (stop_signals.h); one after it is ignored and the run ends as written.
void ReportStop(RunState& state, int signal);
