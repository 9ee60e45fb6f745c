#pragma once
// The driver behind a connection, where the tool treats drivers apart: psqlODBC takes
// connection attributes of its own, the SQLite driver its step mode in the connection string,
// and MariaDB Connector/ODBC reports a lost connection with its client library's codes. Told
// by the driver's file name (SQL_DRIVER_NAME, or the data source's registration before the
// connection is made).

#include <sql.h>

#include <string_view>

enum class DriverFamily { kOther, kPsqlOdbc, kMariaDb, kSqlite };

DriverFamily DriverFamilyOf(std::string_view driver_file_name);
// Asks the connected driver.
DriverFamily ReadDriverFamily(SQLHDBC connection);
