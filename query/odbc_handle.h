#pragma once
// Owner of one ODBC handle: allocated from its parent, freed when the owner goes.

#include <sql.h>

class OdbcHandle {
 public:
  OdbcHandle() = default;
  // Allocates a handle of `type` under `parent` (SQL_NULL_HANDLE for an environment).
  // Throws EDatabaseError with `operation` when the driver manager refuses; `operation` is a
  // string literal that also names the driver call.
  OdbcHandle(SQLSMALLINT type, SQLHANDLE parent, const char* operation);
  ~OdbcHandle();
  OdbcHandle(OdbcHandle&& other) noexcept;
  OdbcHandle& operator=(OdbcHandle&& other) noexcept;
  OdbcHandle(const OdbcHandle&) = delete;
  OdbcHandle& operator=(const OdbcHandle&) = delete;

  SQLHANDLE get() const { return handle_; }
  SQLSMALLINT type() const { return type_; }
  explicit operator bool() const { return handle_ != SQL_NULL_HANDLE; }

 private:
  void Free();

  SQLSMALLINT type_ = 0;
  SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

// Throws EDatabaseError from the diagnostics of `handle` unless `rc` reports success.
void CheckOdbc(SQLRETURN rc, const OdbcHandle& handle, const char* operation);
