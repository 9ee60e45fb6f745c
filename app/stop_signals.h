#pragma once
// The signals that stop a run: SIGTERM (batch schedulers), SIGINT (Ctrl-C) and SIGHUP (a
// session that hangs up). Until the download file is written they end the process at once
// by their default action, after a line that says so: nothing has been touched, and the
// files of the run that have no name vanish with it. From the start of the write on they
// are only recorded: the writer then undoes its work before the commit or finishes it
// after. A run stopped before the commit is ended by main as stopped by the recorded
// signal, so that the scheduler sees it; after the commit the signal changes nothing. See
// doc/design.md, "Threads" and "Failures".
//
// Threads: the main thread installs and asks (AnnounceStopSignals, RecordStopSignals,
// CommitUnlessStopped); the handler runs on whichever thread takes the signal and passes a
// recorded one on to the main thread.

#include <functional>
#include <string>

// What a stop signal writes before it ends the process at once: a line for standard error,
// and one for standard output (the trace's, or empty).
struct StopAnnouncement {
  std::string error;
  std::string output;
};

// From now on until RecordStopSignals, a stop signal writes what `announcement` made for it
// beforehand (made here, once per signal) and then ends the process by its default action.
void AnnounceStopSignals(const std::function<StopAnnouncement(int signal)>& announcement);

// From now on the stop signals are recorded instead of ending the process. Called on the
// thread that writes the download file: they interrupt its waiting system call (no
// SA_RESTART), so a write that waits for a reader sees them.
void RecordStopSignals();

// The stop signal recorded since, or 0.
int RecordedStopSignal();

// Called when the download file is about to be committed: false when a stop signal has been
// recorded. Else, in the same atomic step, no signal is recorded any more: from now on the
// stop signals are ignored (so they interrupt no system call either) and the run ends with
// its count message and its own exit code. The recording handler stays in place until then,
// so that no signal ends the process by its default action between the commit and the end.
bool CommitUnlessStopped();

// Ends the process as stopped by `signal`: its default action, unblocked, raised.
[[noreturn]] void EndAsStoppedBy(int signal);
