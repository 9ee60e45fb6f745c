#pragma once
// psqlODBC's communication log, which holds the connection's password, is the data source's
// business: the driver writes it for a connection whose data source (or connection string)
// says CommLog=1. Its registration's CommLog (Debian registers both drivers with CommLog=1)
// counts only while no connection is open, and SQLDisconnect counts the connection out before
// its last line: every disconnect then creates /tmp/psqlodbc_<program>_<user><pid>.log
// (mode 0644) for one line "PQfinish: 0x…", whatever the data source says. The driver keeps
// that file open until it is unloaded, so the tool finds it among its own descriptors after
// the disconnect and removes it when it holds nothing but that line.

#include <string_view>

// Whether `content` is nothing but the driver's closing lines ("PQfinish: 0x55d1c0a2b3c0\n").
bool OnlyClosingLines(std::string_view content);

// Removes every file open in this process under the name <prefix>*.log that is a regular
// file of this user with one name and holds nothing but closing lines. What cannot be looked
// at or removed stays, as it would without the tool.
void RemoveClosingLogs(std::string_view prefix);
