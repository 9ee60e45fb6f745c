#include "query/stored_classes.h"

#include <sqlext.h>

#include <map>
#include <optional>

#include "base/ascii_case.h"
#include "query/driver_call.h"
#include "query/odbc_handle.h"

namespace {

// A text attribute of result column `number`; empty when the driver has none.
std::string ColumnText(SQLHSTMT statement, SQLUSMALLINT number, SQLUSMALLINT attribute) {
  char text[512] = {};
  SQLSMALLINT length = 0;
  if (!SQL_SUCCEEDED(
          SQLColAttribute(statement, number, attribute, text, sizeof text, &length, nullptr))) {
    return {};
  }
  return std::string(text, std::min<size_t>(static_cast<size_t>(std::max<SQLSMALLINT>(length, 0)),
                                            sizeof text - 1));
}

std::string CellText(SQLHSTMT statement, SQLUSMALLINT number) {
  char text[512] = {};
  SQLLEN length = 0;
  if (!SQL_SUCCEEDED(SQLGetData(statement, number, SQL_C_CHAR, text, sizeof text, &length)) ||
      length < 0) {
    return {};
  }
  return std::string(text, std::min<size_t>(static_cast<size_t>(length), sizeof text - 1));
}

// The declared type of every column of `table` as the catalog gives it, the names in upper
// case: SQLite compares them without regard to case.
std::map<std::string, std::string> DeclaredTypes(SQLHDBC connection, const std::string& table) {
  std::map<std::string, std::string> types;
  OdbcHandle catalog(SQL_HANDLE_STMT, connection, "Open");
  std::string name = table;
  if (!SQL_SUCCEEDED(SQLColumns(catalog.get(), nullptr, 0, nullptr, 0,
                                reinterpret_cast<SQLCHAR*>(name.data()), SQL_NTS, nullptr, 0))) {
    return types;
  }
  // The table name is a pattern: other tables may match it too.
  while (SQL_SUCCEEDED(SQLFetch(catalog.get()))) {
    if (!EqualIgnoringAsciiCase(CellText(catalog.get(), 3), table)) continue;
    types.emplace(AsciiUpper(CellText(catalog.get(), 4)), CellText(catalog.get(), 6));
  }
  return types;
}

bool Contains(const std::string& upper, std::string_view part) {
  return upper.find(part) != std::string::npos;
}

}  // namespace

StoredAffinity AffinityOfDeclaredType(std::string_view type) {
  const std::string upper = AsciiUpper(std::string(type));
  if (Contains(upper, "INT")) return StoredAffinity::kNumeric;
  if (Contains(upper, "CHAR") || Contains(upper, "CLOB") || Contains(upper, "TEXT")) {
    return StoredAffinity::kText;
  }
  if (Contains(upper, "BLOB") || upper.empty()) return StoredAffinity::kNone;
  return StoredAffinity::kNumeric;
}

std::vector<StoredAffinity> ResultAffinities(SQLHDBC connection, SQLHSTMT statement,
                                             size_t columns) {
  DriverCall call("Open");
  std::vector<StoredAffinity> affinities(columns, StoredAffinity::kNone);
  std::map<std::string, std::map<std::string, std::string>> tables;
  for (size_t i = 0; i < columns; ++i) {
    const SQLUSMALLINT number = static_cast<SQLUSMALLINT>(i + 1);
    const std::string table = ColumnText(statement, number, SQL_DESC_BASE_TABLE_NAME);
    const std::string column = ColumnText(statement, number, SQL_DESC_BASE_COLUMN_NAME);
    // An expression has no table.
    if (table.empty() || column.empty()) continue;
    auto known = tables.find(table);
    if (known == tables.end())
      known = tables.emplace(table, DeclaredTypes(connection, table)).first;
    const auto declared = known->second.find(AsciiUpper(column));
    if (declared != known->second.end()) affinities[i] = AffinityOfDeclaredType(declared->second);
  }
  return affinities;
}

std::string WithStoredClasses(std::string_view statement, size_t columns,
                              const std::vector<size_t>& asked) {
  std::string names;
  for (size_t i = 0; i < columns; ++i) names += (i == 0 ? "c" : ", c") + std::to_string(i + 1);
  std::string classes;
  for (size_t i : asked) classes += ", typeof(c" + std::to_string(i + 1) + ")";
  // The statement ends with a line end, so that a comment in its last line ends there.
  std::string text = "WITH quarnel_result(" + names + ") AS (\r\n";
  text.append(statement);
  text += "\r\n) SELECT " + names + classes + " FROM quarnel_result";
  return text;
}
