/*
 * Asks the driver once per connection what the fetch may rely on; each SQLGetInfo that fails
 * leaves its flags at false.
 */
#include "query/driver_traits.h"

#include <sqlext.h>

#include <string_view>

#include "query/driver_call.h"

DriverTraits ReadDriverTraits(SQLHDBC connection) {
  DriverCall call("Open");
  DriverTraits traits;
  char name[64] = {};
  SQLSMALLINT length = 0;
  // The 64-byte buffer starts zeroed and the call gets its size, so a truncated name still ends
  // within it.
  if (SQL_SUCCEEDED(SQLGetInfo(connection, SQL_DBMS_NAME, name, sizeof name, &length))) {
    traits.stored_classes = std::string_view(name) == "SQLite";
  }
  SQLUINTEGER extensions = 0;
  if (SQL_SUCCEEDED(SQLGetInfo(connection, SQL_GETDATA_EXTENSIONS, &extensions, sizeof extensions,
                               nullptr))) {
    traits.get_data_bound = (extensions & SQL_GD_BOUND) != 0;
    traits.get_data_any_column = (extensions & SQL_GD_ANY_COLUMN) != 0;
  }
  char file_name[256] = {};
  char version[64] = {};
  // extensions stays 0 when its query failed, so the driver's file name and version are asked only
  // of a driver that reports both block and bound reads.
  if ((extensions & SQL_GD_BLOCK) != 0 && (extensions & SQL_GD_BOUND) != 0 &&
      SQL_SUCCEEDED(
          SQLGetInfo(connection, SQL_DRIVER_NAME, file_name, sizeof file_name, &length)) &&
      SQL_SUCCEEDED(SQLGetInfo(connection, SQL_DRIVER_VER, version, sizeof version, &length))) {
    traits.positioned_reads = PositionsRightInRowsets(file_name, version);
  }
  return traits;
}

bool PositionsRightInRowsets(std::string_view file_name, std::string_view version) {
  // psqlodbca.so and psqlodbcw.so; "13.02.0000".
  return file_name.starts_with("psqlodbc") && version.starts_with("13.02.");
}
