/*
 * Builds the connection string that turns on a driver's row-by-row reading, and declines whenever
 * the data source's name would need quoting.
 */
#include "query/driver_streaming.h"

bool PlainConnectValue(std::string_view name) {
  if (name.empty() || name.front() == ' ' || name.back() == ' ') return false;
  for (const char c : name) {
    if (c == ';' || c == '{' || c == '}' || c == '=' || static_cast<unsigned char>(c) < 0x20) {
      return false;
    }
  }
  return true;
}

std::optional<std::string> StreamingConnectString(const std::string& name, const DriverRow& row,
                                                  bool sets_entry) {
  if (row.connect_entry.empty() || sets_entry || !PlainConnectValue(name)) return std::nullopt;
  // For a name "sales" and a row whose entry is X with value 1, this gives "DSN=sales;X=1".
  return "DSN=" + name + ";" + std::string(row.connect_entry) + "=" +
         std::string(row.connect_value);
}
