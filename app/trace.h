#pragma once
// Trace lines of the steps: printed only while DebugTrace is set.

#include <string_view>

struct RunState;

// Prints `line` when tracing.
void Trace(RunState& state, std::string_view line);

// Prints `line` when tracing and pauses 100 ms after it, as the query runner's trace lines
// do.
void TraceAndPause(RunState& state, std::string_view line);
