#pragma once
// The signals that stop a run: SIGTERM (batch schedulers), SIGINT (Ctrl-C) and SIGHUP (a
// session that hangs up). Until the download file is written they keep their default
// action and end the process at once: nothing has been touched, and the files of the run
// that have no name vanish with it. From the start of the write on they are only recorded:
// the writer then undoes its work before the commit or finishes it after, and main ends
// the process as stopped by the recorded signal, so that the scheduler sees it. See
// doc/design.md, "Threads" and "Failures".

// From now on the stop signals are recorded instead of ending the process. Called on the
// thread that writes the download file: they interrupt its waiting system call (no
// SA_RESTART), so a write that waits for a reader sees them.
void RecordStopSignals();

// The stop signal recorded since, or 0.
int RecordedStopSignal();

// Ends the process as stopped by `signal`: its default action, unblocked, raised.
[[noreturn]] void EndAsStoppedBy(int signal);
