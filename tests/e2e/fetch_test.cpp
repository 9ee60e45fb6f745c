// The fetch on every engine: values of megabytes arrive whole, byte for byte as the database
// holds them, wherever they stand in a row and whatever stands beside them; results of
// numbers and dates, which come in rowsets of many rows, give every row exactly once; and a
// statement of one kind after one of the other reads its own columns.

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "harness.h"
#include "stored_values.h"

namespace {

constexpr EngineDb::Engine kSqlite = EngineDb::kSqlite;
constexpr EngineDb::Engine kPostgres = EngineDb::kPostgres;
constexpr EngineDb::Engine kMariaDb = EngineDb::kMariaDb;
constexpr size_t kMiB = 1 << 20;

struct EngineCase {
  const char* name;
  EngineDb::Engine engine;
  std::vector<std::string> dsn_extra;
};

void PrintTo(const EngineCase& c, std::ostream* os) { *os << c.name; }

template <typename Param>
class EngineTest : public ::testing::TestWithParam<Param> {
 protected:
  void SetUp() override {
    if (this->GetParam().engine == kMariaDb && !FindMariaServer()) {
      GTEST_SKIP() << "the MariaDB server of the test run is not there";
    }
  }
};

// The statement that gives a column's stored bytes as hex, per engine.
std::string StoredHex(EngineDb::Engine engine, const char* column, bool text) {
  const std::string name = column;
  switch (engine) {
    case kSqlite: return "hex(" + name + ")";
    case kPostgres:
      return text ? "encode(convert_to(" + name + ", 'UTF8'), 'hex')"
                  : "encode(" + name + ", 'hex')";
    case kMariaDb: return "COALESCE(HEX(" + name + "), '')";
  }
  return "";
}

struct LongRow {
  int n;
  std::string text;  // begins with a letter of its own, which orders the lines
  bool bytes_null;
  std::string bytes;
};

// `letter` and a long text of `size` bytes after it.
std::string Lettered(char letter, size_t size, unsigned seed) {
  std::string text(1, letter);
  text += LongText(size, seed);
  return text;
}

// 1 MiB and 5 MiB texts and byte strings, next to short and empty values and NULL, in rows
// of their own and together in one row.
std::vector<LongRow> LongRows() {
  return {
      {1, Lettered('A', kMiB, 1), false, LongBytes(5 * kMiB, 2)},
      {2, "Bkurz", false, LongBytes(kMiB, 3)},
      {3, Lettered('C', 5 * kMiB, 4), false, LongBytes(10, 5)},
      {4, "D", true, ""},
      {5, Lettered('E', kMiB, 6), false, LongBytes(kMiB, 7)},
      {6, Lettered('F', 100, 8), false, ""},
  };
}

const char* TableOf(EngineDb::Engine engine) {
  switch (engine) {
    case kSqlite: return "CREATE TABLE v (n INTEGER, t TEXT, b BLOB);";
    case kPostgres: return "CREATE TABLE v (n integer, t text, b bytea);";
    case kMariaDb: return "CREATE TABLE v (n INT, t LONGTEXT, b LONGBLOB);";
  }
  return "";
}

struct Stored {
  std::string text, bytes;
};

using LongValueTest = EngineTest<EngineCase>;

TEST_P(LongValueTest, MegabytesArriveWholeInEveryPlaceOfARow) {
  const EngineCase& c = GetParam();
  ToolTree tree;
  EngineDb db(tree, c.engine, c.dsn_extra);
  db.Exec(TableOf(c.engine));
  const std::vector<LongRow> rows = LongRows();
  for (const LongRow& row : rows) {
    db.Exec("INSERT INTO v VALUES (" + std::to_string(row.n) + ", " +
            TextLiteral(c.engine, row.text) + ", " +
            (row.bytes_null ? std::string("NULL") : BytesLiteral(c.engine, row.bytes)) + ");");
  }
  // What the database holds, as its own client gives it.
  const std::string dump = db.Query("SELECT " + StoredHex(c.engine, "t", true) + ", " +
                                    StoredHex(c.engine, "b", false) + " FROM v ORDER BY n;");
  std::vector<Stored> stored;
  const char separator = c.engine == kMariaDb ? '\t' : '|';
  for (size_t at = 0; at < dump.size();) {
    const size_t end = dump.find('\n', at);
    const std::string line = dump.substr(at, end - at);
    const size_t split = line.find(separator);
    stored.push_back({Unhex(line.substr(0, split)), Unhex(line.substr(split + 1))});
    at = end + 1;
  }
  ASSERT_EQ(stored.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(stored[i].text.size(), rows[i].text.size()) << "row " << rows[i].n;
    ASSERT_EQ(stored[i].bytes.size(), rows[i].bytes.size()) << "row " << rows[i].n;
  }
  // The long values first and short ones last, and the other way round; the lines sort by
  // their first field, so in both cases in the order of the rows.
  db.WriteStatements(
      "[LANGVORN]\nSQL001=SELECT t, b, n FROM v\n"
      "[LANGHINTEN]\nSQL001=SELECT n, b, t FROM v\n");
  std::string first_long;
  std::string last_long;
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::string n = std::to_string(rows[i].n);
    first_long += Record("\"" + stored[i].text + "\",\"" + stored[i].bytes + "\",\"" + n + "\"");
    last_long += Record("\"" + n + "\",\"" + stored[i].bytes + "\",\"" + stored[i].text + "\"");
  }
  for (const auto& [section, expected] :
       {std::pair{"LANGVORN", &first_long}, std::pair{"LANGHINTEN", &last_long}}) {
    RunResult r = tree.Run({section, "T1", "out.dta", "1"});
    EXPECT_EQ(r.exit_code, 0) << section;
    EXPECT_EQ(r.out, "6 Saetze kopiert in Datei out.dta \n") << section;
    const std::string file = ReadFile(tree.work() / "out.dta");
    EXPECT_TRUE(file == *expected) << section << ": " << FirstDifference(file, *expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    FetchE2e, LongValueTest,
    ::testing::Values(EngineCase{"Sqlite", kSqlite, {}}, EngineCase{"Postgres", kPostgres, {}},
                      EngineCase{
                          "PostgresBlocksOfTwoRows", kPostgres, {"UseDeclareFetch=1", "Fetch=2"}},
                      EngineCase{"MariaDb", kMariaDb, {}}),
    [](const ::testing::TestParamInfo<EngineCase>& info) { return info.param.name; });

// Long texts and bytes in every place of a rowset: in the first, a middle and the last row of
// rowsets of 20, several in one row and in one rowset, in the first and the last column, with
// a multi-byte character across the end of the first buffer, from 257 bytes to 5 MiB, NULLs
// among them. psqlODBC delivers such results in rowsets and reads each cut value again after
// positioning on its row; the other drivers row by row; every engine gives the same file.
struct PlacedValue {
  int row;
  size_t text;   // bytes of the first column's text after its row number; 0: short
  size_t bytes;  // bytes of the last column; 0: NULL
  bool middle_null;
};

std::string CrossingText(size_t size, unsigned seed) {
  // 252 letters and then a two-byte character across byte 255, where the first buffer ends.
  std::string text(252, 'x');
  text += "\xC3\xA4";
  text += LongText(size > 254 ? size - 254 : 0, seed);
  return text;
}

using LongValuesInRowsetsTest = EngineTest<EngineCase>;

TEST_P(LongValuesInRowsetsTest, EveryCutValueWholeInItsRow) {
  const EngineCase& c = GetParam();
  ToolTree tree;
  EngineDb db(tree, c.engine, c.dsn_extra);
  db.Exec(c.engine == kPostgres  ? "CREATE TABLE v (n integer, t text, u text, z bytea);"
          : c.engine == kMariaDb ? "CREATE TABLE v (n INT, t LONGTEXT, u TEXT, z LONGBLOB);"
                                 : "CREATE TABLE v (n INTEGER, t TEXT, u TEXT, z BLOB);");
  const std::vector<PlacedValue> placed = {
      {1, 257, 300, false},     {2, 0, 0, true},        {11, 1024, 0, false},
      {12, 300, 257, true},     {13, 300, 5000, false}, {20, 65537, 256, false},
      {21, 5 * kMiB, 0, false}, {30, 0, 70000, true},   {40, 257, 257, false},
      {41, 2000, 0, false},     {60, 300, 300, true},   {61, 0, 1, false},
      {65, 100000, kMiB, false}};
  std::string expected;
  std::string rows;
  for (int n = 1; n <= 65; ++n) {
    PlacedValue value{n, 0, 0, n % 9 == 0};
    for (const PlacedValue& p : placed) {
      if (p.row == n) value = p;
    }
    char number[8];
    std::snprintf(number, sizeof number, "%03d", n);
    const std::string t =
        number + (value.text == 0 ? std::string("kurz") : CrossingText(value.text, 100 + n));
    const std::string u = value.middle_null ? "" : "mitte" + std::to_string(n);
    const std::string z = value.bytes == 0 ? "" : LongBytes(value.bytes, 200 + n);
    rows += "INSERT INTO v VALUES (" + std::to_string(n) + ", " + TextLiteral(c.engine, t) + ", " +
            (value.middle_null ? std::string("NULL") : TextLiteral(c.engine, u)) + ", " +
            (value.bytes == 0 ? std::string("NULL") : BytesLiteral(c.engine, z)) + ");\n";
    expected += Record("\"" + t + "\",\"" + std::to_string(n) + "\",\"" + u + "\",\"" + z + "\"");
  }
  db.Exec(rows);
  db.WriteStatements("[LANG]\nSQL001=SELECT t, n, u, z FROM v\n");
  RunResult r = tree.Run({"LANG", "T1", "out.dta", "1"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.out, "65 Saetze kopiert in Datei out.dta \n");
  const std::string file = ReadFile(tree.work() / "out.dta");
  EXPECT_TRUE(file == expected) << FirstDifference(file, expected);
}

INSTANTIATE_TEST_SUITE_P(
    FetchE2e, LongValuesInRowsetsTest,
    ::testing::Values(EngineCase{"Sqlite", kSqlite, {}}, EngineCase{"Postgres", kPostgres, {}},
                      EngineCase{
                          "PostgresCursorOfSeven", kPostgres, {"UseDeclareFetch=1", "Fetch=7"}},
                      EngineCase{"PostgresUnicode", kPostgres, {"Driver=PostgreSQL Unicode"}},
                      EngineCase{"MariaDb", kMariaDb, {}}),
    [](const ::testing::TestParamInfo<EngineCase>& info) { return info.param.name; });

// Numbers, dates and logical values have texts of bounded length, so the driver delivers
// them in rowsets of many rows. 47 rows are two full rowsets and a part of one; the NULLs
// are spread over them. Every row arrives once, each value in its own row.
struct RowsetCase {
  const char* name;
  EngineDb::Engine engine;
  std::vector<std::string> dsn_extra;
  const char* table;
};

void PrintTo(const RowsetCase& c, std::ostream* os) { *os << c.name; }

using RowsetTest = EngineTest<RowsetCase>;

TEST_P(RowsetTest, EveryRowOnceWithItsOwnValues) {
  const RowsetCase& c = GetParam();
  ToolTree tree;
  EngineDb db(tree, c.engine, c.dsn_extra);
  std::string sql = c.table;
  std::string expected;
  for (int n = 10; n < 57; ++n) {
    char values[160];
    char fields[160];
    if (n % 7 == 0) {
      std::snprintf(values, sizeof values, "(%d, NULL, NULL, NULL, NULL, NULL)", n);
      std::snprintf(fields, sizeof fields, "\"%d\",\"\",\"\",\"\",\"\",\"\"", n);
    } else {
      const int month = 1 + n % 12;
      const int day = 1 + n % 28;
      const char* logical = n % 2 ? "TRUE" : "FALSE";
      std::snprintf(values, sizeof values,
                    "(%d, %d, %d.125, '2004-%02d-%02d', '2004-%02d-%02d 12:34:56', %s)", n,
                    n * 37 - 1000, n, month, day, month, day, logical);
      std::snprintf(
          fields, sizeof fields,
          "\"%d\",\"%d\",\"%d,125\",\"%02d.%02d.2004\",\"%02d.%02d.2004 12:34:56\",\"%s\"", n,
          n * 37 - 1000, n, day, month, day, month, n % 2 ? "Wahr" : "Falsch");
    }
    sql.append("INSERT INTO v VALUES ").append(values).append(";");
    expected.append(fields).append("\r\n");
  }
  db.Exec(sql);
  db.WriteStatements("[ZAHLEN]\nSQL001=SELECT n, i, d, t, s, b FROM v\n");
  RunOptions options;
  options.env = {{"LC_ALL", "de_DE.UTF-8"}};
  RunResult r = tree.Run({"ZAHLEN", "T1", "out.dta", "1"}, options);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "47 Saetze kopiert in Datei out.dta \n");
  EXPECT_EQ(ReadFile(tree.work() / "out.dta"), expected);
}

INSTANTIATE_TEST_SUITE_P(
    FetchE2e, RowsetTest,
    ::testing::Values(
        RowsetCase{"Postgres",
                   kPostgres,
                   {"BoolsAsChar=0"},
                   "CREATE TABLE v (n integer, i bigint, d double precision, t date, "
                   "s timestamp, b boolean);"},
        RowsetCase{"PostgresBlocksOfSevenRows",
                   kPostgres,
                   {"BoolsAsChar=0", "UseDeclareFetch=1", "Fetch=7"},
                   "CREATE TABLE v (n integer, i bigint, d double precision, t date, "
                   "s timestamp, b boolean);"},
        RowsetCase{"MariaDb",
                   kMariaDb,
                   {},
                   "CREATE TABLE v (n INT, i BIGINT, d DOUBLE, t DATE, s DATETIME, b BIT(1));"},
        RowsetCase{"Sqlite",
                   kSqlite,
                   {},
                   "CREATE TABLE v (n INTEGER, i BIGINT, d DOUBLE, t DATE, s TIMESTAMP, "
                   "b BOOLEAN);"}),
    [](const ::testing::TestParamInfo<RowsetCase>& info) { return info.param.name; });

// The list statement and the main statement run on the one query: a statement of numbers,
// read in rowsets, and one of texts, read row by row, each with its own columns, in either
// order.
using StatementKindsTest = EngineTest<EngineCase>;

TEST_P(StatementKindsTest, EachStatementReadsItsOwnColumns) {
  const EngineCase& c = GetParam();
  ToolTree tree;
  EngineDb db(tree, c.engine, c.dsn_extra);
  db.Exec(
      "CREATE TABLE zahl (n INTEGER, d DATE);"
      "CREATE TABLE wort (n INTEGER, w VARCHAR(40), x VARCHAR(40));"
      "INSERT INTO zahl VALUES (1, '2004-08-23'), (2, '2004-08-24'), (3, '2004-08-25');"
      "INSERT INTO wort VALUES (1, 'eins', 'one'), (2, 'zwei', 'two'), (3, 'drei', 'three');");
  db.WriteStatements(
      "[GETFIR1]\nSQL001=SELECT n, d FROM zahl ORDER BY n\n"
      "[WORTE]\nSQL001=SELECT w, n, '$parm02', x FROM wort WHERE n = $parm02\n"
      "[ZAHLEN]\nSQL001=SELECT d, n FROM zahl WHERE n = $parm02\n");
  RunOptions options;
  options.env = {{"LC_ALL", "de_DE.UTF-8"}};
  RunResult r = tree.Run({"WORTE", "T1", "out.dta", "1"}, options);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "3 Saetze kopiert in Datei out.dta \n");
  EXPECT_EQ(ReadFile(tree.work() / "out.dta"),
            "\"drei\",\"3\",\"3\",\"three\"\r\n"
            "\"eins\",\"1\",\"1\",\"one\"\r\n"
            "\"zwei\",\"2\",\"2\",\"two\"\r\n");
  r = tree.Run({"ZAHLEN", "T1", "out.dta", "1"}, options);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(ReadFile(tree.work() / "out.dta"),
            "\"23.08.2004\",\"1\"\r\n\"24.08.2004\",\"2\"\r\n\"25.08.2004\",\"3\"\r\n");
}

INSTANTIATE_TEST_SUITE_P(FetchE2e, StatementKindsTest,
                         ::testing::Values(EngineCase{"Sqlite", kSqlite, {}},
                                           EngineCase{"Postgres", kPostgres, {}},
                                           EngineCase{"MariaDb", kMariaDb, {}}),
                         [](const ::testing::TestParamInfo<EngineCase>& info) {
                           return info.param.name;
                         });

}  // namespace
