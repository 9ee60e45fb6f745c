// The floor of the fetch: what reading a result costs through plain ODBC, without the tool's
// query layer. Every column is bound as characters (SQL_C_CHAR) at its described width, the
// rows come in rowsets of 20 (SQL_ATTR_ROW_ARRAY_SIZE), and each row is made into a line of
// double-quoted, comma-separated field texts, NULL as "", that is not kept. Values longer than
// their described width are cut: this is a yardstick, not an export. bench/run.sh sets the
// tool and the fetch alone beside it.
//
//   odbc_floor [--rowset N] DATA_SOURCE USER PASSWORD STATEMENT

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(SQLSMALLINT type, SQLHANDLE handle, const char* what) {
  SQLCHAR state[6] = {};
  SQLCHAR message[1024] = {};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message, &length);
  std::fprintf(stderr, "%s: %s %s\n", what, state, message);
  std::exit(1);
}

SQLCHAR* Chars(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }

struct Column {
  SQLLEN width = 0;
  std::vector<char> data;
  std::vector<SQLLEN> indicators;
};

}  // namespace

int main(int argc, char** argv) {
  SQLULEN rowset = 20;
  int first = 1;
  if (argc == 7 && std::strcmp(argv[1], "--rowset") == 0) {
    rowset = std::strtoul(argv[2], nullptr, 10);
    first = 3;
  }
  if (argc - first != 4 || rowset == 0) {
    std::fprintf(stderr, "usage: odbc_floor [--rowset N] DATA_SOURCE USER PASSWORD STATEMENT\n");
    return 2;
  }
  // The driver works under the user's locale, as it does for the tool.
  std::setlocale(LC_ALL, "");
  SQLHENV environment = SQL_NULL_HANDLE;
  SQLHDBC connection = SQL_NULL_HANDLE;
  SQLHSTMT statement = SQL_NULL_HANDLE;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment);
  SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, environment, &connection);
  if (!SQL_SUCCEEDED(SQLConnect(connection, Chars(argv[first]), SQL_NTS, Chars(argv[first + 1]),
                                SQL_NTS, Chars(argv[first + 2]), SQL_NTS))) {
    Fail(SQL_HANDLE_DBC, connection, "connect");
  }
  SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement);
  SQLULEN fetched = 0;
  SQLSetStmtAttr(statement, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rowset), 0);
  SQLSetStmtAttr(statement, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
  if (!SQL_SUCCEEDED(SQLExecDirect(statement, Chars(argv[first + 3]), SQL_NTS))) {
    Fail(SQL_HANDLE_STMT, statement, "execute");
  }
  SQLSMALLINT count = 0;
  SQLNumResultCols(statement, &count);
  std::vector<Column> columns(static_cast<size_t>(count));
  for (SQLUSMALLINT i = 0; i < columns.size(); ++i) {
    SQLSMALLINT type = 0;
    SQLULEN size = 0;
    SQLSMALLINT digits = 0;
    SQLSMALLINT nullable = 0;
    SQLLEN display = 0;
    SQLDescribeCol(statement, i + 1, nullptr, 0, nullptr, &type, &size, &digits, &nullable);
    SQLColAttribute(statement, i + 1, SQL_DESC_DISPLAY_SIZE, nullptr, 0, nullptr, &display);
    Column& column = columns[i];
    column.width = std::max<SQLLEN>(static_cast<SQLLEN>(size), display) + 1;
    column.data.resize(static_cast<size_t>(column.width) * rowset);
    column.indicators.resize(rowset);
    SQLBindCol(statement, i + 1, SQL_C_CHAR, column.data.data(), column.width,
               column.indicators.data());
  }
  unsigned long long rows = 0;
  unsigned long long bytes = 0;
  std::string line;
  for (;;) {
    SQLRETURN rc = SQLFetch(statement);
    if (rc == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(rc)) Fail(SQL_HANDLE_STMT, statement, "fetch");
    for (SQLULEN row = 0; row < fetched; ++row) {
      line.clear();
      for (const Column& column : columns) {
        const SQLLEN indicator = column.indicators[row];
        line.push_back('"');
        if (indicator != SQL_NULL_DATA) {
          const SQLLEN length =
              indicator == SQL_NO_TOTAL ? column.width - 1 : std::min(indicator, column.width - 1);
          line.append(&column.data[row * static_cast<size_t>(column.width)],
                      static_cast<size_t>(length));
        }
        line.append("\",");
      }
      if (!line.empty()) line.pop_back();
      bytes += line.size();
      ++rows;
    }
  }
  std::printf("%llu rows, %llu bytes of lines\n", rows, bytes);
  SQLFreeHandle(SQL_HANDLE_STMT, statement);
  SQLDisconnect(connection);
  SQLFreeHandle(SQL_HANDLE_DBC, connection);
  SQLFreeHandle(SQL_HANDLE_ENV, environment);
  return 0;
}
