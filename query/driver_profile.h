#pragma once
// What the tool knows of each driver, in one table (driver_profile.cpp): how a driver is
// recognised, what the tool sets after connecting, what it trusts the driver with in a
// rowset, and what its native codes mean. A connection reads its profile once, after the
// login (Database::Open); the query and its rowset take it from the connection. A driver
// that no row names gets the safe row: nothing set, nothing trusted beyond what it says of
// itself, no native code read. A new driver, or a version that behaves otherwise, is one
// row of the table.

#include <sql.h>

#include <span>
#include <string_view>

#include "query/failure_outcome.h"

// A native code of a driver's diagnostic record and what it means.
struct NativeCode {
  SQLINTEGER code;
  FailureOutcome outcome;
};

// A connection attribute set after connecting, unless the data source sets the entry of
// `entry` itself (whatever its value): the data source's own choice stands.
struct AfterConnect {
  SQLINTEGER attribute;
  SQLULEN value;
  const char* entry;
};

struct DriverRow {
  // The driver in the words of a reason line.
  std::string_view name = {};
  // How it is recognised: its file name (SQL_DRIVER_NAME) begins with `file_prefix`, and
  // its version (SQL_DRIVER_VER, "##.##.####") is at least `from_version` and below
  // `below_version`, empty for no bound. The first row that matches counts; the safe row,
  // whose prefix is empty, matches every driver.
  std::string_view file_prefix = {};
  std::string_view from_version = {};
  std::string_view below_version = {};
  // What the tool sets after connecting.
  std::span<const AfterConnect> after_connect = {};
  // A setting that the driver takes in the connection string only, given there beside the
  // data source's name as `connect_entry`=`connect_value` unless the data source sets
  // `connect_entry` itself (driver_streaming.h).
  std::string_view connect_entry = {};
  std::string_view connect_value = {};
  // Under its registration's CommLog the driver makes a file for the line it logs when the
  // connection closes, whatever the data source says (driver_log.h); its name begins with
  // `closing_log`, empty for a driver that makes none.
  std::string_view closing_log = {};
  // After SQLSetPos has positioned on a row of a rowset, SQLGetData reads that row and the
  // next fetch goes on with the rows after the rowset. Drivers say so (SQL_GD_BLOCK) that do
  // not, so it is trusted only of the versions seen to do it right.
  bool positioned_reads = false;
  // The native codes that tell more than the SQLSTATE of their record.
  std::span<const NativeCode> native_codes = {};
  // A COPY through the client (FROM STDIN, TO STDOUT) makes the driver wait for ever, or
  // lose the connection, on the copy protocol the server answers it with: the tool refuses
  // such a statement before it reaches the driver.
  bool hangs_on_client_copy = false;
};

// The row of a driver that no other row names.
const DriverRow& SafeDriverRow();

// The profile of one connection: its driver's row and what the driver says of itself.
struct DriverProfile {
  const DriverRow* row = &SafeDriverRow();
  // The columns hold values of any storage class, whatever their declared type (SQLite).
  bool stored_classes = false;
  // SQLGetData may read a bound column (SQL_GD_BOUND), and any column rather than only those
  // behind the last bound one (SQL_GD_ANY_COLUMN).
  bool get_data_bound = false;
  bool get_data_any_column = false;
  // The row trusts the driver with positioned reads, and the driver says it can read a
  // bound column of a rowset's row (SQL_GD_BLOCK, SQL_GD_BOUND).
  bool positioned_reads = false;
};

// The row of the driver of `file_name` (SQL_DRIVER_NAME) and `version` (SQL_DRIVER_VER).
const DriverRow& DriverRowOf(std::string_view file_name, std::string_view version);

// The profile of a driver whose row is `row`, whose database is `dbms_name`
// (SQL_DBMS_NAME) and whose SQLGetData extensions are `extensions`.
DriverProfile ProfileOf(const DriverRow& row, std::string_view dbms_name,
                        SQLUINTEGER extensions);

// Asks the connected driver.
DriverProfile ReadDriverProfile(SQLHDBC connection);
