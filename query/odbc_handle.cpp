/*
 * Owns one ODBC handle: allocation under a parent with diagnostics on refusal, moves that leave
 * the source empty, and release that disconnects a connection before freeing it. CheckOdbc turns a
 * failed return code into an exception from the handle's diagnostics.
 */
#include "query/odbc_handle.h"

#include <sqlext.h>

#include <utility>

#include "query/call_watch.h"
#include "query/database_error.h"
#include "query/driver_call.h"

OdbcHandle::OdbcHandle(SQLSMALLINT type, SQLHANDLE parent, const char* operation) : type_(type) {
  DriverCall call(operation);
  SQLRETURN rc = SQLAllocHandle(type, parent, &handle_);
  if (!SQL_SUCCEEDED(rc)) {
    handle_ = SQL_NULL_HANDLE;
    // An environment has no parent whose diagnostics could be read, so its refusal gets the fixed
    // message below.
    if (parent != SQL_NULL_HANDLE) {
      ThrowIfTimedOut();
      // A failed allocation leaves its diagnostics on the parent: the connection for a statement,
      // the environment for a connection.
      ThrowDiagnostics(type == SQL_HANDLE_STMT ? SQL_HANDLE_DBC : SQL_HANDLE_ENV, parent,
                       operation);
    }
    throw EDatabaseError("ODBC-Umgebung konnte nicht angelegt werden", operation);
  }
}

OdbcHandle::~OdbcHandle() { Free(); }

OdbcHandle::OdbcHandle(OdbcHandle&& other) noexcept
    : type_(other.type_), handle_(std::exchange(other.handle_, SQLHANDLE{})) {}

OdbcHandle& OdbcHandle::operator=(OdbcHandle&& other) noexcept {
  if (this != &other) {
    Free();
    type_ = other.type_;
    handle_ = std::exchange(other.handle_, SQLHANDLE{});
  }
  return *this;
}

void OdbcHandle::Free() {
  if (handle_ == SQL_NULL_HANDLE) return;
  DriverCall call("Close");
  // A release that fails leaves the handle to the end of the process, which frees it.
  if (type_ == SQL_HANDLE_DBC) SQLDisconnect(handle_);
  SQLFreeHandle(type_, handle_);
  handle_ = SQL_NULL_HANDLE;
}

void CheckOdbc(SQLRETURN rc, const OdbcHandle& handle, const char* operation) {
  if (SQL_SUCCEEDED(rc)) return;
  // Reading the diagnostics is a driver call of its own.
  DriverCall call(operation);
  ThrowIfTimedOut();
  ThrowDiagnostics(handle.type(), handle.get(), operation);
}
