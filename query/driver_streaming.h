#pragma once
// The drivers read a result row by row for the tool, so that no driver holds a whole result
// in the tool's memory before the first row is read: unless the data source sets the
// driver's own setting itself, the SQLite driver is connected with its step mode and
// psqlODBC is given its declare-fetch mode and a fetch size after the login. What that
// costs others: SQLite's read lock lasts as long as the rows are read; psqlODBC reads them
// through a cursor in one transaction.

#include <sql.h>

#include <optional>
#include <string>
#include <string_view>

#include "query/data_source_entries.h"
#include "query/driver_family.h"

// The rows that psqlODBC reads at a time under its declare-fetch mode where the data source
// sets no "Fetch".
inline constexpr SQLULEN kPsqlOdbcFetchRows = 1000;

// The connection string for SQLDriverConnect that gives the SQLite driver its step mode for
// data source `name`, which names the driver `driver` and does not set "StepAPI" itself;
// nothing where the data source is to be connected as it stands (SQLConnect). The string holds
// the name alone beside the mode: the driver has no login, and it reads a braced value with
// its braces, so a name with a character of the string's own syntax is connected as it stands.
std::optional<std::string> StreamingConnectString(const std::string& name, DriverFamily driver,
                                                  bool sets_step_api);

// Whether `name` can stand in a connection string without quoting.
bool PlainConnectValue(std::string_view name);

// After the login: psqlODBC reads through a cursor, kPsqlOdbcFetchRows rows at a time, unless
// the data source sets "UseDeclareFetch" (or its "Fetch" for the size). Other drivers are left
// as they are.
void AskDriverToStream(SQLHDBC connection, DriverFamily driver, const std::string& name);
