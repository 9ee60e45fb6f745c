#include "query/server_literal_rules.h"

#include <sqlext.h>

#include <optional>
#include <string>
#include <vector>

#include "base/ascii_case.h"
#include "query/call_watch.h"
#include "query/failure_class.h"

namespace {

constexpr int kColumns = 3;
using Row = std::vector<std::string>;

// The question's driver and the operation whose login asks it.
struct Asking {
  const DriverRow& driver;
  const char* operation;
};

// The first row of `sql`, each of its three columns as text (NULL as the empty text), or
// nothing when the server refuses the statement. A failure that is not the statement's (the
// connection lost, a pooler that ended it) is thrown with the driver's diagnostics, as any
// statement's would be: the statement that follows would only fail without them.
std::optional<Row> FirstRow(const OdbcHandle& connection, const char* sql, const Asking& asking) {
  SQLHSTMT statement = SQL_NULL_HSTMT;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection.get(), &statement))) {
    return std::nullopt;
  }
  std::optional<Row> row;
  const bool answered =
      SQL_SUCCEEDED(
          SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS)) &&
      SQL_SUCCEEDED(SQLFetch(statement));
  if (!answered) {
    ThrowIfTimedOut();
    EDatabaseError error = DiagnosticError(SQL_HANDLE_STMT, statement, asking.operation);
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    if (ClassifyFailure(error, asking.driver).outcome != FailureOutcome::kStatementRefused) {
      throw error;
    }
    return row;
  }
  {
    row.emplace();
    for (SQLUSMALLINT column = 1; column <= kColumns; ++column) {
      char text[2048] = {};
      SQLLEN indicator = 0;
      if (!SQL_SUCCEEDED(
              SQLGetData(statement, column, SQL_C_CHAR, text, sizeof text, &indicator))) {
        row.reset();
        break;
      }
      row->push_back(indicator == SQL_NULL_DATA ? std::string() : std::string(text));
    }
  }
  SQLFreeHandle(SQL_HANDLE_STMT, statement);
  return row;
}

LiteralRules AskPostgres(const OdbcHandle& connection, const Asking& asking) {
  const std::optional<Row> row = FirstRow(
      connection,
      "SELECT current_setting('standard_conforming_strings'), current_setting('client_encoding'),"
      " pg_encoding_max_length(pg_char_to_encoding(current_setting('client_encoding')))",
      asking);
  if (!row) return UnknownLiteralRules();
  return PostgresLiteralRules((*row)[0], (*row)[1], (*row)[2]);
}

LiteralRules AskMaria(const OdbcHandle& connection, const Asking& asking) {
  const std::optional<Row> row =
      FirstRow(connection,
               "SELECT @@SESSION.sql_mode, @@SESSION.character_set_client, (SELECT MAXLEN FROM"
               " information_schema.CHARACTER_SETS WHERE CHARACTER_SET_NAME ="
               " @@SESSION.character_set_client)",
               asking);
  if (!row) return UnknownLiteralRules();
  return MariaLiteralRules((*row)[0], (*row)[1], (*row)[2]);
}

}  // namespace

LiteralRules AskLiteralRules(const OdbcHandle& connection, const DriverRow& driver,
                             const char* operation) {
  const Asking asking{driver, operation};
  char name[256] = {};
  SQLSMALLINT length = 0;
  if (!SQL_SUCCEEDED(SQLGetInfo(connection.get(), SQL_DBMS_NAME, name, sizeof name, &length))) {
    return {};
  }
  const std::string dbms = AsciiUpper(name);
  if (dbms.find("POSTGRES") != std::string::npos) return AskPostgres(connection, asking);
  if (dbms.find("MYSQL") != std::string::npos || dbms.find("MARIADB") != std::string::npos) {
    return AskMaria(connection, asking);
  }
  return {};
}
