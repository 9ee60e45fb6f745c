#pragma once
// The one kind of database error. It carries the text of every diagnostic record that
// the driver left, and the name of the operation in which it arose.

#include <sql.h>

#include <stdexcept>
#include <string>

class EDatabaseError : public std::runtime_error {
 public:
  // `ends_run`: a fault of the driver rather than of the statement, after which no further
  // statement may run.
  EDatabaseError(const std::string& message, std::string operation, bool ends_run = false)
      : std::runtime_error(message), operation_(std::move(operation)), ends_run_(ends_run) {}

  // "Open", "FindFirst", "Prepare", "FindNext", "Field" or "Close".
  const std::string& Operation() const { return operation_; }
  bool EndsRun() const { return ends_run_; }

 private:
  std::string operation_;
  bool ends_run_;
};

// Opening a statement that yields no result set, such as an UPDATE: the statement has run
// and its change is committed; there are only no rows to read.
class ENoResultSet : public EDatabaseError {
 public:
  ENoResultSet() : EDatabaseError("Fehler beim Erstellen des Cursor-Handle", "Open") {}
};

// A call into the driver that did not answer within its bound (call_watch.h), and every
// request after it. The run words the message; what() only names the bound.
class ETimeout : public EDatabaseError {
 public:
  ETimeout(std::string operation, int seconds, bool login)
      : EDatabaseError("Zeitgrenze von " + std::to_string(seconds) + " s abgelaufen",
                       std::move(operation)),
        seconds_(seconds),
        login_(login) {}

  int Seconds() const { return seconds_; }
  // Whether the bound of the login ran out, rather than that of a request.
  bool DuringLogin() const { return login_; }

 private:
  int seconds_;
  bool login_;
};

// The diagnostic records of `handle`, one per line: "SQLSTATE: message". Once a driver call
// has run out of time it throws ETimeout instead: the records then tell of the cancel only.
std::string DiagnosticText(SQLSMALLINT handle_type, SQLHANDLE handle);

// Throws an EDatabaseError from the diagnostic records of `handle`.
[[noreturn]] void ThrowDiagnostics(SQLSMALLINT handle_type, SQLHANDLE handle,
                                   const std::string& operation);
