#pragma once
// What the fetch needs to know of the driver behind a connection, asked once per connection.

#include <sql.h>

#include <string_view>

struct DriverTraits {
  // The columns hold values of any storage class, whatever their declared type (SQLite).
  bool stored_classes = false;
  // SQLGetData may read a bound column (SQL_GD_BOUND), and any column rather than only those
  // behind the last bound one (SQL_GD_ANY_COLUMN).
  bool get_data_bound = false;
  bool get_data_any_column = false;
  // After SQLSetPos has positioned on a row of a rowset, SQLGetData reads that row and the
  // next fetch goes on with the rows after the rowset. Drivers say so (SQL_GD_BLOCK) that do
  // not: MariaDB's gives another row's value and skips or repeats rows after it. So only the
  // drivers seen to do it right, by name and version: psqlODBC 13.02.
  bool positioned_reads = false;
};

// Whether the driver of `file_name` (SQL_DRIVER_NAME) and `version` (SQL_DRIVER_VER), which
// says it can read a bound column of a rowset's row (SQL_GD_BLOCK, SQL_GD_BOUND), was seen
// to read the right row.
bool PositionsRightInRowsets(std::string_view file_name, std::string_view version);

DriverTraits ReadDriverTraits(SQLHDBC connection);
