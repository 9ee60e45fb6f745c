/*
 * Tells a driver's family by the prefix of its file name. ReadDriverFamily asks the connected
 * driver for SQL_DRIVER_NAME and falls back to kOther when that call fails.
 */
#include "query/driver_family.h"

#include <sqlext.h>

DriverFamily DriverFamilyOf(std::string_view driver_file_name) {
  // psqlodbca.so, psqlodbcw.so; libmaodbc.so; libsqlite3odbc.so, libsqlite3odbc-0.9998.so.
  if (driver_file_name.starts_with("psqlodbc")) return DriverFamily::kPsqlOdbc;
  if (driver_file_name.starts_with("libmaodbc")) return DriverFamily::kMariaDb;
  if (driver_file_name.starts_with("libsqlite3odbc")) return DriverFamily::kSqlite;
  return DriverFamily::kOther;
}

DriverFamily ReadDriverFamily(SQLHDBC connection) {
  char name[256] = {};
  SQLSMALLINT length = 0;
  if (!SQL_SUCCEEDED(SQLGetInfo(connection, SQL_DRIVER_NAME, name, sizeof name, &length))) {
    return DriverFamily::kOther;
  }
  return DriverFamilyOf(name);
}
