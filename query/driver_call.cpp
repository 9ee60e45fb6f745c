#include "query/driver_call.h"

#include <atomic>

#include "query/call_watch.h"

namespace {

// Lock-free and constant-initialised: a signal handler reads it without any set-up.
constinit thread_local std::atomic<const char*> current_operation{nullptr};

}  // namespace

DriverCall::DriverCall(const char* operation) noexcept
    : outer_(current_operation.load(std::memory_order_relaxed)) {
  // What was prepared for a fault report is complete before the mark is set.
  std::atomic_signal_fence(std::memory_order_release);
  current_operation.store(operation, std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  DriverCallStarted(operation);
}

DriverCall::~DriverCall() {
  DriverCallEnded(outer_);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  current_operation.store(outer_, std::memory_order_relaxed);
}

const char* CurrentDriverCall() noexcept {
  const char* operation = current_operation.load(std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_acquire);
  return operation;
}
