#pragma once
// The one kind of database error. It carries the text of every diagnostic record that
// the driver left, the SQLSTATE and native code of each record, and the name of the
// operation in which it arose.

#include <sql.h>

#include <stdexcept>
#include <string>
#include <vector>

// A diagnostic record: the SQLSTATE ("08S01"), the code of the driver or the server behind
// it, and its text.
struct DiagnosticRecord {
  std::string state;
  SQLINTEGER native = 0;
  std::string message = {};
};

class EDatabaseError : public std::runtime_error {
 public:
  // `ends_run`: a fault of the driver rather than of the statement, after which no further
  // statement may run.
  EDatabaseError(const std::string& message, std::string operation,
                 std::vector<DiagnosticRecord> records = {}, bool ends_run = false)
      : std::runtime_error(message), operation_(std::move(operation)),
        records_(std::move(records)), ends_run_(ends_run) {}

  // "Open", "FindFirst", "Prepare", "FindNext", "Field" or "Close".
  const std::string& Operation() const { return operation_; }
  // The driver's diagnostic records in their order; none for an error of the tool's own.
  const std::vector<DiagnosticRecord>& Records() const { return records_; }
  bool EndsRun() const { return ends_run_; }

 private:
  std::string operation_;
  std::vector<DiagnosticRecord> records_;
  bool ends_run_;
};

// Opening a statement that yields no result set, such as an UPDATE: the statement has run
// and its change is committed; there are only no rows to read.
class ENoResultSet : public EDatabaseError {
 public:
  ENoResultSet() : EDatabaseError("Fehler beim Erstellen des Cursor-Handle", "Open") {}
};

// The diagnostic records of `handle`: their text, one record a line ("SQLSTATE: message"),
// and their states and codes.
struct Diagnostics {
  std::string text;
  std::vector<DiagnosticRecord> records;
};

// After a driver call that ran out of time the records tell of the cancel only: the caller
// asks the call watch first (ThrowIfTimedOut, call_watch.h).
Diagnostics ReadDiagnostics(SQLSMALLINT handle_type, SQLHANDLE handle);
// The error of `operation` that the diagnostic records of `handle` describe.
EDatabaseError DiagnosticError(SQLSMALLINT handle_type, SQLHANDLE handle,
                               const std::string& operation);
[[noreturn]] void ThrowDiagnostics(SQLSMALLINT handle_type, SQLHANDLE handle,
                                   const std::string& operation);
