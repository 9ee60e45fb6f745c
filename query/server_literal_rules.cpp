#include "query/server_literal_rules.h"

#include <sqlext.h>

#include <optional>
#include <string>
#include <vector>

#include "base/ascii_case.h"

namespace {

constexpr int kColumns = 3;
using Row = std::vector<std::string>;

// The first row of `sql`, each of its three columns as text (NULL as the empty text), or
// nothing when the statement fails.
std::optional<Row> FirstRow(const OdbcHandle& connection, const char* sql) {
  SQLHSTMT statement = SQL_NULL_HSTMT;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection.get(), &statement))) {
    return std::nullopt;
  }
  std::optional<Row> row;
  if (SQL_SUCCEEDED(
          SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS)) &&
      SQL_SUCCEEDED(SQLFetch(statement))) {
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

struct NamedSet {
  const char* name;
  CharacterSet set;
};

// The set that the server calls `name`, whose longest character has `max_length` bytes:
// one of `checked`, whose characters may carry an ASCII byte after their first byte; or a
// set in which every byte below 0x80 is a character of its own, a set of one-byte
// characters or one whose name begins with a prefix of `ascii_stands_alone`; or unknown.
CharacterSet SetByName(const std::string& name, const std::string& max_length,
                       const std::vector<NamedSet>& checked,
                       const std::vector<const char*>& ascii_stands_alone) {
  for (const NamedSet& named : checked) {
    if (EqualIgnoringAsciiCase(name, named.name)) return named.set;
  }
  if (max_length == "1") return CharacterSet::kAsciiStandsAlone;
  const std::string upper = AsciiUpper(name);
  for (const char* prefix : ascii_stands_alone) {
    if (upper.rfind(prefix, 0) == 0) return CharacterSet::kAsciiStandsAlone;
  }
  return CharacterSet::kUnknown;
}

LiteralRules PostgresRules(const OdbcHandle& connection) {
  const std::optional<Row> row = FirstRow(
      connection,
      "SELECT current_setting('standard_conforming_strings'), current_setting('client_encoding'),"
      " pg_encoding_max_length(pg_char_to_encoding(current_setting('client_encoding')))");
  if (!row) return {true, CharacterSet::kUnknown, ""};
  // Multi-byte characters of the EUC sets, UTF-8 and MULE_INTERNAL are bytes of 0x80 and
  // above only.
  const CharacterSet set = SetByName((*row)[1], (*row)[2],
                                     {{"BIG5", CharacterSet::kBig5},
                                      {"SJIS", CharacterSet::kShiftJis},
                                      {"SHIFT_JIS_2004", CharacterSet::kShiftJis},
                                      {"GBK", CharacterSet::kGbk},
                                      {"GB18030", CharacterSet::kGb18030},
                                      {"UHC", CharacterSet::kUhc},
                                      {"JOHAB", CharacterSet::kJohab}},
                                     {"UTF8", "EUC_", "MULE_INTERNAL"});
  return {(*row)[0] != "on", set, (*row)[1]};
}

LiteralRules MariaRules(const OdbcHandle& connection) {
  const std::optional<Row> row =
      FirstRow(connection,
               "SELECT @@SESSION.sql_mode, @@SESSION.character_set_client, (SELECT MAXLEN FROM"
               " information_schema.CHARACTER_SETS WHERE CHARACTER_SET_NAME ="
               " @@SESSION.character_set_client)");
  if (!row) return {true, CharacterSet::kUnknown, ""};
  // In the multi-byte sets not named here no character holds a quote or a backslash after
  // its first byte.
  const CharacterSet set = SetByName((*row)[1], (*row)[2],
                                     {{"big5", CharacterSet::kBig5},
                                      {"sjis", CharacterSet::kShiftJis},
                                      {"cp932", CharacterSet::kShiftJis},
                                      {"gbk", CharacterSet::kGbk},
                                      {"gb18030", CharacterSet::kGb18030}},
                                     {"UTF8", "UJIS", "EUCJPMS", "EUCKR", "GB2312"});
  const bool escapes = (*row)[0].find("NO_BACKSLASH_ESCAPES") == std::string::npos;
  return {escapes, set, (*row)[1]};
}

}  // namespace

LiteralRules AskLiteralRules(const OdbcHandle& connection) {
  char name[256] = {};
  SQLSMALLINT length = 0;
  if (!SQL_SUCCEEDED(SQLGetInfo(connection.get(), SQL_DBMS_NAME, name, sizeof name, &length))) {
    return {};
  }
  const std::string dbms = AsciiUpper(name);
  if (dbms.find("POSTGRES") != std::string::npos) return PostgresRules(connection);
  if (dbms.find("MYSQL") != std::string::npos || dbms.find("MARIADB") != std::string::npos) {
    return MariaRules(connection);
  }
  return {};
}
