/*
 * Gives RunState its defaulted constructor and destructor, and the real pause, which sleeps the
 * calling thread.
 */
#include "app/run_state.h"

#include <chrono>
#include <thread>

#include "query/data_module.h"

RunState::RunState() = default;
RunState::~RunState() = default;

void SleepMilliseconds(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
