#pragma once
// The one kind of database error. It carries the text of every diagnostic record that
// the driver left, and the name of the operation in which it arose.

#include <sql.h>

#include <stdexcept>
#include <string>

class EDatabaseError : public std::runtime_error {
 public:
  EDatabaseError(const std::string& message, std::string operation)
      : std::runtime_error(message), operation_(std::move(operation)) {}

  // "Open", "FindFirst", "Prepare", "FindNext" or "Field".
  const std::string& Operation() const { return operation_; }

 private:
  std::string operation_;
};

// Opening a statement that yields no result set, such as an UPDATE: the statement has run
// and its change is committed; there are only no rows to read.
class ENoResultSet : public EDatabaseError {
 public:
  ENoResultSet() : EDatabaseError("Fehler beim Erstellen des Cursor-Handle", "Open") {}
};

// The diagnostic records of `handle`, one per line: "SQLSTATE: message".
std::string DiagnosticText(SQLSMALLINT handle_type, SQLHANDLE handle);

// Throws an EDatabaseError from the diagnostic records of `handle`.
[[noreturn]] void ThrowDiagnostics(SQLSMALLINT handle_type, SQLHANDLE handle,
                                   const std::string& operation);
