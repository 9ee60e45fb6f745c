#pragma once
// A call into the ODBC driver manager or a driver: while it runs, the calling thread is
// marked with the name of the operation, which the fault handler (driver_fault.h) reads to
// tell a fault of the driver from one of the tool's own code, and which the watchdog of
// call_watch.h times. Calls nest; the innermost operation counts.

class DriverCall {
 public:
  // `operation` is a string literal, so it outlives every call.
  explicit DriverCall(const char* operation) noexcept;
  ~DriverCall();
  DriverCall(const DriverCall&) = delete;
  DriverCall& operator=(const DriverCall&) = delete;

 private:
  const char* outer_;
};

// The operation of the driver call that the calling thread is in, nullptr outside of one.
// Async-signal-safe; after it, a signal handler sees what was prepared before the call.
const char* CurrentDriverCall() noexcept;
