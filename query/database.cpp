#include "query/database.h"

#include <sqlext.h>

#include "base/ascii_case.h"
#include "query/call_watch.h"
#include "query/database_error.h"
#include "query/driver_call.h"

namespace {

// Removes every occurrence of `secret` from `text`, so that no driver message can show it.
std::string Masked(std::string text, const std::string& secret) {
  if (secret.empty()) return text;
  for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at)) {
    text.replace(at, secret.size(), "********");
    at += 8;
  }
  return text;
}

}  // namespace

Database::Database()
    : params_{
          "DATABASE NAME=",
          "USER NAME=",
          "ODBC DSN=VELMORANT",
          "OPEN MODE=READ/WRITE",
          "SCHEMA CACHE SIZE=8",
          "SQLQRYMODE=",
          "LANGDRIVER=",
          "SQLPASSTHRU MODE=SHARED AUTOCOMMIT",
          "SCHEMA CACHE TIME=-1",
          "MAX ROWS=-1",
          "BATCH COUNT=200",
          "ENABLE SCHEMA CACHE=FALSE",
          "SCHEMA CACHE DIR=",
          "ENABLE BCD=FALSE",
          "ROWSET SIZE=20",
          "BLOBS TO CACHE=64",
          "PASSWORD=",
      } {}

void Database::SetAliasName(const std::string& alias) {
  if (Connected()) {
    throw EDatabaseError(DatabaseName +
                             ": Diese Operation ist bei einer geoeffneten Datenbank "
                             "nicht zulaessig",
                         "AliasName");
  }
  alias_name_ = alias;
}

std::string Database::ParamValue(const std::string& prefix) const {
  for (const std::string& entry : params_) {
    if (entry.compare(0, prefix.size(), prefix) == 0) return entry.substr(prefix.size());
  }
  return std::string();
}

void Database::Open(const char* operation) {
  if (Connected()) return;
  LoginCalls login;
  DriverCall call(operation);
  OdbcHandle environment(SQL_HANDLE_ENV, SQL_NULL_HANDLE, operation);
  CheckOdbc(SQLSetEnvAttr(environment.get(), SQL_ATTR_ODBC_VERSION,
                          reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
            environment, operation);
  OdbcHandle connection(SQL_HANDLE_DBC, environment.get(), operation);
  const std::string user = ParamValue("USER NAME=");
  const std::string password = ParamValue("PASSWORD=");
  // The driver's own login timeout comes a second after the bound, so that the bound is what
  // runs out, and a driver that keeps to it returns within the grace after that.
  if (const int seconds = LoginBoundSeconds(); seconds > 0) {
    SQLSetConnectAttr(connection.get(), SQL_ATTR_LOGIN_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(seconds) + 1), 0);
  }
  // Data source, user and password go to the driver manager as separate arguments, so no
  // value can change what the others say. Statements commit on their own
  // ("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"), which is the ODBC default; "MAX ROWS=-1" sets
  // no row limit, which is the default as well.
  SQLRETURN rc = SQLConnect(connection.get(),
                            reinterpret_cast<SQLCHAR*>(const_cast<char*>(alias_name_.c_str())),
                            static_cast<SQLSMALLINT>(alias_name_.size()),
                            reinterpret_cast<SQLCHAR*>(const_cast<char*>(user.c_str())),
                            static_cast<SQLSMALLINT>(user.size()),
                            reinterpret_cast<SQLCHAR*>(const_cast<char*>(password.c_str())),
                            static_cast<SQLSMALLINT>(password.size()));
  if (!SQL_SUCCEEDED(rc)) {
    throw EDatabaseError(Masked(DiagnosticText(SQL_HANDLE_DBC, connection.get()), password),
                         operation);
  }
  environment_ = std::move(environment);
  connection_ = std::move(connection);
  quoting_ = ReadQuoting();
  ThrowIfTimedOut();
}

LiteralQuoting Database::Quoting(const char* operation) {
  Open(operation);
  return quoting_;
}

LiteralQuoting Database::ReadQuoting() const {
  char name[256] = {};
  SQLSMALLINT length = 0;
  if (!SQL_SUCCEEDED(SQLGetInfo(connection_.get(), SQL_DBMS_NAME, name, sizeof name, &length))) {
    return LiteralQuoting::kStandard;
  }
  const std::string dbms = AsciiUpper(name);
  if (dbms.find("MYSQL") == std::string::npos && dbms.find("MARIADB") == std::string::npos) {
    return LiteralQuoting::kStandard;
  }
  // When the mode cannot be read, backslashes are taken as escapes: doubling them is safe.
  std::string mode;
  OdbcHandle statement(SQL_HANDLE_STMT, connection_.get(), "Prepare");
  char text[2048] = {};
  SQLLEN indicator = 0;
  if (SQL_SUCCEEDED(SQLExecDirect(
          statement.get(),
          reinterpret_cast<SQLCHAR*>(const_cast<char*>("SELECT @@SESSION.sql_mode")), SQL_NTS)) &&
      SQL_SUCCEEDED(SQLFetch(statement.get())) &&
      SQL_SUCCEEDED(SQLGetData(statement.get(), 1, SQL_C_CHAR, text, sizeof text, &indicator)) &&
      indicator != SQL_NULL_DATA) {
    mode = text;
  }
  return mode.find("NO_BACKSLASH_ESCAPES") == std::string::npos ? LiteralQuoting::kBackslashEscapes
                                                                : LiteralQuoting::kStandard;
}
