#pragma once
// What the fetch needs to know of the driver behind a connection, asked once per connection.

#include <sql.h>

struct DriverTraits {
  // The columns hold values of any storage class, whatever their declared type (SQLite).
  bool stored_classes = false;
  // SQLGetData may read a bound column (SQL_GD_BOUND), and any column rather than only those
  // behind the last bound one (SQL_GD_ANY_COLUMN).
  bool get_data_bound = false;
  bool get_data_any_column = false;
};

DriverTraits ReadDriverTraits(SQLHDBC connection);
