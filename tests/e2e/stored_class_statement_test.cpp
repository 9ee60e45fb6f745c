// SQLite: every value in the form of its own storage class, whatever the statement around it:
// a statement ended by a semicolon or by comments, one whose name of a table is the tool's
// own, one of many columns, and columns that come from a table column under another name
// (an alias, a view that renames, a subquery, the branches of a UNION), whose values need not
// have the declared type of the column whose name they carry.

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "harness.h"

namespace {

const char kSchema[] =
    "CREATE TABLE pr (id INTEGER, price REAL, qty INTEGER, name TEXT, d DATE, b BOOLEAN);"
    "INSERT INTO pr VALUES (1, 2.5, 3, '1.50', '2004-08-23', 1), (2, 0.1, 7, 'x', NULL, 0);"
    "CREATE VIEW renamed AS SELECT id, price AS name, name AS price FROM pr;"
    "CREATE TABLE quarnel_result (id INTEGER, r);"
    "INSERT INTO quarnel_result VALUES (1, 0.25);";

// A table of `columns` columns without a declared type, each holding 1.5, and the line of
// one of its rows.
std::string WideTable(int columns) {
  std::string names;
  std::string values;
  for (int i = 1; i <= columns; ++i) {
    names += (i == 1 ? "w" : ", w") + std::to_string(i);
    values += i == 1 ? "1.5" : ", 1.5";
  }
  return "CREATE TABLE wide" + std::to_string(columns) + " (" + names + "); INSERT INTO wide" +
         std::to_string(columns) + " VALUES (" + values + ");";
}

std::string WideLine(int columns) {
  std::string line;
  for (int i = 1; i <= columns; ++i) line += i == 1 ? "\"1,5\"" : ",\"1,5\"";
  return line + "\r\n";
}

struct StatementCase {
  const char* name;
  std::string statement;  // the value of SQL001
  std::string file;       // the download file under de_DE.UTF-8
};

void PrintTo(const StatementCase& c, std::ostream* os) { *os << c.name; }

class StoredClassStatementTest : public ::testing::TestWithParam<StatementCase> {};

TEST_P(StoredClassStatementTest, ValuesInTheFormsOfTheirClasses) {
  const StatementCase& c = GetParam();
  ToolTree tree;
  EngineDb db(tree, EngineDb::kSqlite);
  db.Exec(kSchema + WideTable(1200) + WideTable(1999));
  db.WriteStatements("[WERT]\nSQL001=" + c.statement + "\n");
  RunOptions options;
  options.env = {{"LC_ALL", "de_DE.UTF-8"}};
  RunResult r = tree.Run({"WERT", "T1", "out.dta", "1"}, options);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  size_t lines = 0;
  for (char ch : c.file) lines += ch == '\n';
  EXPECT_EQ(r.out, std::to_string(lines) + " Saetze kopiert in Datei out.dta \n");
  EXPECT_EQ(ReadFile(tree.work() / "out.dta"), c.file);
}

const StatementCase kStatements[] = {
    // How statement files end their statements.
    {"Semicolon", "SELECT id, price * qty FROM pr WHERE id = 1;", "\"1\",\"7,5\"\r\n"},
    {"SemicolonAndComment", "SELECT price * qty FROM pr WHERE id = 1; -- Umsatz", "\"7,5\"\r\n"},
    {"SemicolonAndOpenComment", "SELECT price * qty FROM pr WHERE id = 1; /* Umsatz",
     "\"7,5\"\r\n"},
    {"Semicolons", "SELECT price * qty FROM pr WHERE id = 1 ; ;", "\"7,5\"\r\n"},
    {"LineComment", "SELECT price * qty FROM pr WHERE id = 1 -- Umsatz", "\"7,5\"\r\n"},
    {"Comment", "SELECT price * qty FROM pr WHERE id = 1 /* Umsatz */", "\"7,5\"\r\n"},
    {"OpenComment", "SELECT price * qty FROM pr WHERE id = 1 /* Umsatz", "\"7,5\"\r\n"},
    {"SemicolonInText", "SELECT price, ';' FROM pr WHERE id = 1;", "\"2,5\",\";\"\r\n"},
    // Names of the statement's own.
    {"TableNamedLikeTheTools", "SELECT id, r * 2 FROM quarnel_result;", "\"1\",\"0,5\"\r\n"},
    {"ColumnsNamedLikeTheTools", "SELECT 1.5 AS c1, 2.5 AS c2, typeof(1) AS c3",
     "\"1,5\",\"2,5\",\"integer\"\r\n"},
    {"OwnWithClause", "WITH t(x) AS (SELECT 0.5) SELECT x FROM t;", "\"0,5\"\r\n"},
    // Columns under other names than their table's.
    {"TextUnderTheNameOfAnInteger", "SELECT name AS qty FROM pr WHERE id = 1", "\"1.50\"\r\n"},
    {"RealUnderTheNameOfAText", "SELECT price AS name FROM pr WHERE id = 1", "\"2,5\"\r\n"},
    {"ViewThatRenames", "SELECT * FROM renamed WHERE id = 1", "\"1\",\"2,5\",\"1.50\"\r\n"},
    {"SubqueryAlias", "SELECT qty FROM (SELECT name AS qty FROM pr WHERE id = 1)", "\"1.50\"\r\n"},
    {"UnionRealFirst",
     "SELECT price FROM pr WHERE id = 1 UNION ALL SELECT name FROM pr WHERE id = 1",
     "\"1.50\"\r\n\"2,5\"\r\n"},
    {"UnionTextFirst",
     "SELECT name FROM pr WHERE id = 1 UNION ALL SELECT price FROM pr WHERE id = 1",
     "\"1.50\"\r\n\"2,5\"\r\n"},
    {"CorrelatedSubquery",
     "SELECT id, (SELECT p.price * pr.qty FROM pr AS p WHERE p.id = pr.id) FROM pr",
     "\"1\",\"7,5\"\r\n\"2\",\"0,7\"\r\n"},
    // A date or logical column keeps its kind for the values of its kind, under another name
    // too; a text from another branch stays the text.
    {"DateUnderAnAlias", "SELECT d AS gueltig FROM pr WHERE id = 1", "\"23.08.2004\"\r\n"},
    {"DateAndTextInAUnion",
     "SELECT d FROM pr WHERE id = 1 UNION ALL SELECT name FROM pr WHERE id = 1",
     "\"1.50\"\r\n\"23.08.2004\"\r\n"},
    {"LogicalAndTextInAUnion", "SELECT b FROM pr UNION ALL SELECT '0'",
     "\"0\"\r\n\"Falsch\"\r\n\"Wahr\"\r\n"},
    // More columns than SQLite's bound of a result would take twice (2000).
    {"ManyColumns", "SELECT * FROM wide1200", WideLine(1200)},
    {"MostColumnsThatLeaveRoom", "SELECT * FROM wide1999;", WideLine(1999)},
    // A statement that cannot stand in a WITH clause runs as written.
    {"Pragma", "PRAGMA user_version", "\"0\"\r\n"},
};

INSTANTIATE_TEST_SUITE_P(StoredClassE2e, StoredClassStatementTest, ::testing::ValuesIn(kStatements),
                         [](const ::testing::TestParamInfo<StatementCase>& info) {
                           return info.param.name;
                         });

// A value that changes from one evaluation to the next is judged and written from the same
// evaluation: every row is either the real 1.5 or the text x, never the one in the other's
// form (1.5 as a text, or an empty value).
TEST(StoredClassE2e, ValueJudgedAsItIsWritten) {
  ToolTree tree;
  EngineDb db(tree, EngineDb::kSqlite);
  db.WriteStatements(
      "[WERT]\nSQL001=WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k WHERE n < "
      "400) SELECT n, CASE WHEN random() % 2 = 0 THEN 1.5 ELSE 'x' END FROM k;\n");
  RunOptions options;
  options.env = {{"LC_ALL", "de_DE.UTF-8"}};
  RunResult r = tree.Run({"WERT", "T1", "out.dta", "1"}, options);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "400 Saetze kopiert in Datei out.dta \n");
  std::istringstream file(ReadFile(tree.work() / "out.dta"));
  std::set<std::string> values;
  int rows = 0;
  for (std::string line; std::getline(file, line); ++rows) {
    values.insert(line.substr(line.find(',') + 1));
  }
  EXPECT_EQ(rows, 400);
  EXPECT_EQ(values, (std::set<std::string>{"\"1,5\"\r", "\"x\"\r"}));
}

}  // namespace
