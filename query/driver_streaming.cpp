#include "query/driver_streaming.h"

#include <sqlext.h>

namespace {

// psqlODBC's connection attributes SQL_ATTR_PGOPT_USE_DECLAREFETCH and SQL_ATTR_PGOPT_FETCH
// (psqlodbc.h), the "UseDeclareFetch" and "Fetch" of its data sources.
constexpr SQLINTEGER kPsqlOdbcUseDeclareFetch = 65539;
constexpr SQLINTEGER kPsqlOdbcFetch = 65541;

}  // namespace

bool PlainConnectValue(std::string_view name) {
  if (name.empty() || name.front() == ' ' || name.back() == ' ') return false;
  for (const char c : name) {
    if (c == ';' || c == '{' || c == '}' || c == '=' || static_cast<unsigned char>(c) < 0x20) {
      return false;
    }
  }
  return true;
}

std::optional<std::string> StreamingConnectString(const std::string& name, DriverFamily driver,
                                                  bool sets_step_api) {
  if (driver != DriverFamily::kSqlite || sets_step_api || !PlainConnectValue(name)) {
    return std::nullopt;
  }
  return "DSN=" + name + ";StepAPI=1";
}

void AskDriverToStream(SQLHDBC connection, DriverFamily driver, const std::string& name) {
  if (driver != DriverFamily::kPsqlOdbc || SetsEntry(name, "UseDeclareFetch")) return;
  SQLSetConnectAttr(connection, kPsqlOdbcUseDeclareFetch,
                    reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(1)), SQL_IS_INTEGER);
  if (!SetsEntry(name, "Fetch")) {
    SQLSetConnectAttr(connection, kPsqlOdbcFetch, reinterpret_cast<SQLPOINTER>(kPsqlOdbcFetchRows),
                      SQL_IS_INTEGER);
  }
}
