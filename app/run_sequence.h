#pragma once
// The run sequence: the fixed order of the steps of one run, and the loop over list
// values. Returns the exit code; only `main` ends the process.

struct RunState;

// Runs the tool for the command line `argc`/`argv` on `state`, whose console, pause and
// executable path are set. Database errors that no step handles, a database that did not
// answer within its bound among them, are reported here and end the run with 4.
int RunSequence(RunState& state, int argc, const char* const* argv);
