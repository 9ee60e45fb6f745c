/*
 * Writes a line to the run's console only while DebugTrace is set, and TraceAndPause then also
 * pauses for kTracePause.
 */
#include "app/trace.h"

#include "app/console.h"
#include "app/run_state.h"

namespace {

constexpr int kTracePause = 100;

}  // namespace

void Trace(RunState& state, std::string_view line) {
  if (state.DebugTrace) state.console->Write(line);
}

void TraceAndPause(RunState& state, std::string_view line) {
  if (!state.DebugTrace) return;
  state.console->Write(line);
  state.pause(kTracePause);
}
