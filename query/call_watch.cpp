#include "query/call_watch.h"

#include <sqlext.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "query/database_error.h"
#include "query/driver_report.h"

namespace {

using Clock = std::chrono::steady_clock;

// The driver calls of the calling thread: a count of their starts and ends, above two flags.
// Only the calling thread moves the count, by an exchange. The watchdog adds kExpired to a
// state that it has seen unchanged for the bound, by a compare-and-exchange, so the calling
// thread finds the flag in its next exchange however the two meet.
constexpr uint64_t kInside = 1;
constexpr uint64_t kExpired = 2;
constexpr uint64_t kCount = 4;
std::atomic<uint64_t> call_state{0};
std::atomic<const char*> call_operation{nullptr};
std::atomic<bool> timed_out{false};

struct Watch {
  std::mutex mutex;
  std::condition_variable changed;
  CallBounds bounds;
  bool running = false;
  bool logging_in = false;
  SQLHSTMT cancel_target = SQL_NULL_HANDLE;
  // The first call that ran out of time.
  const char* operation = nullptr;
  int seconds = 0;
  bool login = false;
  // An expiry is settled once the calling thread and the cancel are both back.
  uint64_t expiries = 0;
  uint64_t settled = 0;
  bool caller_back = false;
  bool cancel_back = false;
};

// Made once and never freed: the watchdog runs until the process ends.
Watch& TheWatch() {
  static Watch* const watch = new Watch;
  return *watch;
}

const CallBound& BoundNow(const Watch& watch) {
  return watch.logging_in ? watch.bounds.login : watch.bounds.request;
}

// The calling thread is back from the driver: waits until every expiry is settled. When the
// watchdog ends the process instead, the wait lasts until the end.
void AwaitSettlement(Watch& watch, std::unique_lock<std::mutex>& lock) {
  watch.caller_back = true;
  watch.changed.notify_all();
  watch.changed.wait(lock, [&] { return watch.settled == watch.expiries; });
}

// The current call ran out of `bound`: cancels it and waits for the calling thread and the
// cancel to come back, or ends the process with the report of the first call that ran out.
void Expire(Watch& watch, std::unique_lock<std::mutex>& lock, const CallBound& bound) {
  if (!timed_out.load(std::memory_order_relaxed)) {
    watch.operation = call_operation.load(std::memory_order_relaxed);
    watch.seconds = bound.seconds;
    watch.login = watch.logging_in;
    timed_out.store(true, std::memory_order_release);
  }
  ++watch.expiries;
  watch.caller_back = false;
  watch.cancel_back = true;
  if (!watch.logging_in && watch.cancel_target != SQL_NULL_HANDLE) {
    watch.cancel_back = false;
    // A cancel may itself wait for the server, so it has a thread of its own. It is not
    // joined: its last step is the notice under the mutex, the watch outlives it, and the
    // run may end right after that notice, before a join could come.
    std::thread([&watch, statement = watch.cancel_target] {
      // A cancel that fails leaves the call running: the grace then ends the process.
      SQLCancel(statement);
      std::lock_guard<std::mutex> guard(watch.mutex);
      watch.cancel_back = true;
      watch.changed.notify_all();
    }).detach();
  }
  if (!watch.changed.wait_for(lock, watch.bounds.pace.grace,
                              [&] { return watch.caller_back && watch.cancel_back; })) {
    const CallBound& first = watch.login ? watch.bounds.login : watch.bounds.request;
    EndWithDriverReport(watch.operation, first.before, first.tail, first.reason_tail);
  }
  watch.settled = watch.expiries;
  watch.changed.notify_all();
}

void WatchCalls() {
  Watch& watch = TheWatch();
  std::unique_lock<std::mutex> lock(watch.mutex);
  uint64_t seen = 0;
  Clock::time_point since;
  for (;;) {
    if (BoundNow(watch).seconds == 0) {
      seen = 0;
      watch.changed.wait(lock, [&] { return BoundNow(watch).seconds > 0; });
    }
    watch.changed.wait_for(lock, watch.bounds.pace.look);
    const CallBound& bound = BoundNow(watch);
    uint64_t state = call_state.load(std::memory_order_acquire);
    const Clock::time_point now = Clock::now();
    // A call is timed from the first look that sees it, which is no earlier than its start.
    if ((state & kInside) == 0 || state != seen) {
      seen = state;
      since = now;
    } else if (bound.seconds > 0 && now - since >= bound.seconds * watch.bounds.pace.second &&
               call_state.compare_exchange_strong(state, state | kExpired,
                                                  std::memory_order_acq_rel)) {
      Expire(watch, lock, bound);
      seen = 0;
    }
  }
}

void Step(uint64_t inside) noexcept {
  const uint64_t state = call_state.load(std::memory_order_relaxed);
  const uint64_t next = ((state & ~(kInside | kExpired)) + kCount) | inside;
  if ((call_state.exchange(next, std::memory_order_acq_rel) & kExpired) == 0) return;
  Watch& watch = TheWatch();
  std::unique_lock<std::mutex> lock(watch.mutex);
  AwaitSettlement(watch, lock);
}

// Starts the watchdog when a bound is set and it does not run yet; called under the mutex.
void StartWatching(Watch& watch) {
  if (!watch.running && (watch.bounds.login.seconds > 0 || watch.bounds.request.seconds > 0)) {
    std::thread(WatchCalls).detach();
    watch.running = true;
  }
  watch.changed.notify_all();
}

}  // namespace

void WatchDriverCalls(const CallBounds& bounds) {
  Watch& watch = TheWatch();
  std::lock_guard<std::mutex> guard(watch.mutex);
  watch.bounds = bounds;
  StartWatching(watch);
}

void BoundRemainingCalls(int seconds) {
  Watch& watch = TheWatch();
  std::lock_guard<std::mutex> guard(watch.mutex);
  if (watch.bounds.request.seconds == 0) watch.bounds.request.seconds = seconds;
  StartWatching(watch);
}

int LoginBoundSeconds() {
  Watch& watch = TheWatch();
  std::lock_guard<std::mutex> guard(watch.mutex);
  return watch.bounds.login.seconds;
}

LoginCalls::LoginCalls() {
  Watch& watch = TheWatch();
  std::lock_guard<std::mutex> guard(watch.mutex);
  watch.logging_in = true;
  watch.changed.notify_all();
}

LoginCalls::~LoginCalls() {
  Watch& watch = TheWatch();
  std::lock_guard<std::mutex> guard(watch.mutex);
  watch.logging_in = false;
  watch.changed.notify_all();
}

void CancelTarget::Set(SQLHSTMT statement) {
  Watch& watch = TheWatch();
  std::lock_guard<std::mutex> guard(watch.mutex);
  watch.cancel_target = statement_ = statement;
}

CancelTarget::~CancelTarget() {
  if (statement_ == SQL_NULL_HANDLE) return;
  Watch& watch = TheWatch();
  std::lock_guard<std::mutex> guard(watch.mutex);
  if (watch.cancel_target == statement_) watch.cancel_target = SQL_NULL_HANDLE;
}

void ThrowIfTimedOut() {
  if (!timed_out.load(std::memory_order_acquire)) return;
  Watch& watch = TheWatch();
  std::unique_lock<std::mutex> lock(watch.mutex);
  AwaitSettlement(watch, lock);
  throw ETimeout(watch.operation, watch.seconds, watch.login);
}

void DriverCallStarted(const char* operation) noexcept {
  call_operation.store(operation, std::memory_order_relaxed);
  Step(kInside);
}

void DriverCallEnded(const char* outer) noexcept {
  // The operation changes after the state, so that an expired state never names no call.
  Step(outer != nullptr ? kInside : 0);
  call_operation.store(outer, std::memory_order_relaxed);
}
