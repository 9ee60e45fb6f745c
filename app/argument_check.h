#pragma once
// Taking the command line into the run state, and the check of the arguments.

struct RunState;

// Copies arguments 1 to 4 and the trace switch of argument 5 into `state`.
void TakeArguments(RunState& state, int argc, const char* const* argv);

// 0 when accepted; 1 for fewer than four arguments; 2 for a ReplaceFlag other than "0" or "1".
int CheckParm(RunState& state);
