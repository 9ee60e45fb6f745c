#pragma once
// The driver behind a connection, where the tool treats drivers apart: psqlODBC takes a
// connection attribute of its own, and MariaDB Connector/ODBC reports a lost connection
// with its client library's codes. Told by the driver's file name (SQL_DRIVER_NAME).

#include <sql.h>

#include <string_view>

enum class DriverFamily { kOther, kPsqlOdbc, kMariaDb };

DriverFamily DriverFamilyOf(std::string_view driver_file_name);
// Asks the connected driver.
DriverFamily ReadDriverFamily(SQLHDBC connection);
