#pragma once
// The message of a sort that could not use its temporary space: the spill directory
// (TMPDIR) and the system's reason, or the limit on open files that leaves it too few run
// files (EMFILE).

class IoStatus;
struct RunState;

// Prints why the sort failed with `failure` and keeps the reason line; returns
// kExitSortSpace.
int ReportSpillFailure(RunState& state, const IoStatus& failure);
