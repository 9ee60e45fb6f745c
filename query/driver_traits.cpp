#include "query/driver_traits.h"

#include <sqlext.h>

#include <string_view>

#include "query/driver_call.h"

DriverTraits ReadDriverTraits(SQLHDBC connection) {
  DriverCall call("Open");
  DriverTraits traits;
  char name[64] = {};
  SQLSMALLINT length = 0;
  if (SQL_SUCCEEDED(SQLGetInfo(connection, SQL_DBMS_NAME, name, sizeof name, &length))) {
    traits.stored_classes = std::string_view(name) == "SQLite";
  }
  SQLUINTEGER extensions = 0;
  if (SQL_SUCCEEDED(SQLGetInfo(connection, SQL_GETDATA_EXTENSIONS, &extensions, sizeof extensions,
                               nullptr))) {
    traits.get_data_bound = (extensions & SQL_GD_BOUND) != 0;
    traits.get_data_any_column = (extensions & SQL_GD_ANY_COLUMN) != 0;
  }
  return traits;
}
