#pragma once
// The drivers read a result row by row for the tool, so that no driver holds a whole result
// in the tool's memory before the first row is read: psqlODBC through a cursor, by the
// attributes of its row in the driver profile (driver_profile.cpp), set after the login; the
// SQLite driver in its step mode, which it takes in the connection string only. Either unless
// the data source sets the driver's own entry itself. What that costs others: SQLite's read
// lock and psqlODBC's transaction last until the last row is read.

#include <optional>
#include <string>
#include <string_view>

#include "query/driver_profile.h"

// The connection string for SQLDriverConnect of data source `name`, whose driver's row is
// `row` (told by the data source's registration) and which sets the row's connect entry
// itself when `sets_entry`; nothing where the data source is to be connected as it stands
// (SQLConnect). The string holds the name alone beside the entry: the SQLite driver has no
// login, and it reads a braced value with its braces, so a name with a character of the
// string's own syntax is connected as it stands.
std::optional<std::string> StreamingConnectString(const std::string& name, const DriverRow& row,
                                                  bool sets_entry);

// Whether `name` can stand in a connection string without quoting.
bool PlainConnectValue(std::string_view name);
