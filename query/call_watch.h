#pragma once
// A bound on how long a call into the ODBC driver may go without an answer. The driver calls
// (DriverCall) of the one thread that makes them are watched from a thread of their own; the
// calling thread pays two atomic exchanges per call and nothing else.
//
// A call that has not returned when its bound runs out is cancelled: SQLCancel, on a third
// thread, on the query's statement. Nothing is cancelled during the login, where the driver's
// own login timeout, set a second later, ends the call where the driver keeps to it. The
// request then fails with ETimeout, and so does every later one. When the calling thread is
// not back from the driver within a short grace, the watchdog ends the process with _exit
// after writing the driver report (driver_report.h): a thread stuck in a driver cannot be
// returned from. Nothing of the run is half-written then, as the calling
// thread is inside the driver.

#include <sql.h>

#include <chrono>
#include <stdexcept>
#include <string>

// A call into the driver that did not answer within its bound, and every request after it:
// no database error, as the database said nothing. The run words the message; what() only
// names the bound.
class ETimeout : public std::runtime_error {
 public:
  ETimeout(std::string operation, int seconds, bool login)
      : std::runtime_error("Zeitgrenze von " + std::to_string(seconds) + " s abgelaufen"),
        operation_(std::move(operation)),
        seconds_(seconds),
        login_(login) {}

  // The operation of the call that ran out: "Open", "FindNext", ...
  const std::string& Operation() const { return operation_; }
  int Seconds() const { return seconds_; }
  // Whether the bound of the login ran out, rather than that of a request.
  bool DuringLogin() const { return login_; }

 private:
  std::string operation_;
  int seconds_;
  bool login_;
};

struct CallBound {
  int seconds = 0;  // 0: a call waits as long as it takes
  // When the process ends without the driver: written ahead of the report, and in place of
  // the signal's text.
  std::string before;
  std::string tail;
  // The reason line on standard error after "Datenbank <operation>", its line end included.
  std::string reason_tail = {};
};

// The watch's time: how long a second of a bound lasts, how often the watchdog looks at the
// calling thread, and how long it waits for the driver to come back once a bound has run out.
// The tool keeps these; the watch's own tests run it faster, to the same proportions.
struct WatchPace {
  std::chrono::milliseconds second{1000};
  std::chrono::milliseconds look{100};
  std::chrono::milliseconds grace{2000};
};

struct CallBounds {
  CallBound login;    // the calls while a LoginCalls lives
  CallBound request;  // every other call
  WatchPace pace;
};

// Sets the bounds; called on the thread that makes the driver calls, before them. The
// watchdog starts with the first bound; without a bound nothing is watched.
void WatchDriverCalls(const CallBounds& bounds);

// The bound of the login in seconds, 0 for none.
int LoginBoundSeconds();

// Bounds every later call outside the login by `seconds` where no bound of requests was
// set: for the calls that release the statement and the connection once the run has
// reported its outcome (EndQuietlyOnDriverFailure), so that a server that no longer answers
// does not keep the finished run waiting. A call that runs out then ends the process as
// above, after the grace.
void BoundRemainingCalls(int seconds);

// While an instance lives, the driver calls are those of the login.
class LoginCalls {
 public:
  LoginCalls();
  ~LoginCalls();
  LoginCalls(const LoginCalls&) = delete;
  LoginCalls& operator=(const LoginCalls&) = delete;
};

// The statement on which a call that runs out of time is cancelled, while an instance holds
// it. Set and cleared outside of driver calls.
class CancelTarget {
 public:
  CancelTarget() = default;
  ~CancelTarget();
  CancelTarget(const CancelTarget&) = delete;
  CancelTarget& operator=(const CancelTarget&) = delete;
  void Set(SQLHSTMT statement);

 private:
  SQLHSTMT statement_ = SQL_NULL_HANDLE;
};

// Throws ETimeout when a driver call of this process has run out of time, once the cancel
// is back. Asked after every request, and before the diagnostics of a failed driver call
// are read, which then tell of the cancel only.
void ThrowIfTimedOut();

// For DriverCall: a call of `operation` starts; a call ends, and `outer` is the call that
// goes on, nullptr when none does.
void DriverCallStarted(const char* operation) noexcept;
void DriverCallEnded(const char* outer) noexcept;
