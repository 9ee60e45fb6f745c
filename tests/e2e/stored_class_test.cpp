// SQLite keeps any value in any column. A value is written in the form of what the database
// holds, not of what the column was declared to hold: 1.5 in an INTEGER column as 1,5, a
// text as the text, a blob as its bytes; a value of the declared class as before.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>

#include "harness.h"

namespace {

struct StoredCase {
  const char* name;
  const char* type;          // declared type of the one column
  std::string value;         // SQL expression stored in it
  const char* stored_class;  // what typeof() says the column then holds
  std::string text;          // the field text expected under de_DE.UTF-8
};

void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.name; }

class StoredClassTest : public ::testing::TestWithParam<StoredCase> {};

TEST_P(StoredClassTest, ValueInTheFormOfItsOwnClass) {
  const StoredCase& c = GetParam();
  ToolTree tree;
  EngineDb db(tree, EngineDb::kSqlite);
  db.Exec(std::string("CREATE TABLE v (c ") + c.type + "); INSERT INTO v VALUES (" + c.value +
          ");");
  // The case stores what it says it stores.
  ASSERT_EQ(db.Query("SELECT typeof(c) FROM v;"), std::string(c.stored_class) + "\n");
  db.WriteStatements("[WERT]\nSQL001=SELECT c FROM v\n");

  RunOptions options;
  options.env = {{"LC_ALL", "de_DE.UTF-8"}};
  RunResult r = tree.Run({"WERT", "T1", "out.dta", "1"}, options);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "1 Saetze kopiert in Datei out.dta \n");
  EXPECT_EQ(ReadFile(tree.work() / "out.dta"), "\"" + c.text + "\"\r\n");
}

const std::string kBlobBytes("A\0\xFF\"", 4);

const StoredCase kCases[] = {
    {"IntegerHoldingInteger", "INTEGER", "42", "integer", "42"},
    {"IntegerHoldingNegativeInteger", "INTEGER", "-9223372036854775808", "integer",
     "-9223372036854775808"},
    {"IntegerHoldingReal", "INTEGER", "1.5", "real", "1,5"},
    {"IntegerHoldingRealBeyondItsRange", "INTEGER", "1.8446744073709552e19", "real",
     "1,84467440737096e+19"},
    {"IntegerHoldingText", "INTEGER", "'abc'", "text", "abc"},
    {"IntegerHoldingTextWithDigits", "INTEGER", "'12abc'", "text", "12abc"},
    {"IntegerHoldingBlob", "INTEGER", "X'4100FF22'", "blob", kBlobBytes},
    {"RealHoldingReal", "REAL", "2.5", "real", "2,5"},
    {"RealHoldingWholeNumber", "REAL", "5", "real", "5"},
    {"RealHoldingLargeReal", "REAL", "1e300", "real", "1e+300"},
    {"RealHoldingInfinity", "REAL", "1e400", "real", "inf"},
    {"RealHoldingMinusInfinity", "REAL", "-1e400", "real", "-inf"},
    {"RealHoldingFifteenDigits", "REAL", "1.0 / 3", "real", "0,333333333333333"},
    {"RealHoldingText", "REAL", "'abc'", "text", "abc"},
    {"RealHoldingTextWithExponent", "REAL", "'1e5x'", "text", "1e5x"},
    {"RealHoldingBlob", "REAL", "X'4100FF22'", "blob", kBlobBytes},
    {"NumericHoldingReal", "NUMERIC(12,2)", "25884.90", "real", "25884,9"},
    {"NumericHoldingInteger", "NUMERIC(12,2)", "1234567.00", "integer", "1234567"},
    // An integer beyond 15 digits stays whole: it is no floating-point value.
    {"NumericHoldingLongInteger", "NUMERIC", "9007199254740993", "integer", "9007199254740993"},
    {"NumericHoldingText", "NUMERIC", "'text'", "text", "text"},
    {"NumericHoldingTextWithDigits", "NUMERIC", "'12abc'", "text", "12abc"},
    {"BooleanHoldingOne", "BOOLEAN", "1", "integer", "Wahr"},
    {"BooleanHoldingZero", "BOOLEAN", "0", "integer", "Falsch"},
    {"BooleanHoldingMinusOne", "BOOLEAN", "-1", "integer", "Wahr"},
    {"BooleanHoldingTwo", "BOOLEAN", "2", "integer", "Wahr"},
    {"BooleanHoldingReal", "BOOLEAN", "0.5", "real", "Wahr"},
    {"BooleanHoldingText", "BOOLEAN", "'abc'", "text", "abc"},
    {"BooleanHoldingTrueAsText", "BOOLEAN", "'true'", "text", "true"},
    {"DateHoldingDate", "DATE", "'2004-08-23'", "text", "23.08.2004"},
    {"DateHoldingReal", "DATE", "1.5", "real", "1,5"},
    {"DateHoldingInteger", "DATE", "20040823", "integer", "20040823"},
    {"DateHoldingText", "DATE", "'bald'", "text", "bald"},
    {"DateHoldingBlob", "DATE", "X'4100FF22'", "blob", kBlobBytes},
    {"TimestampHoldingTimestamp", "TIMESTAMP", "'2004-08-23 12:34:56'", "text",
     "23.08.2004 12:34:56"},
    {"TimestampHoldingReal", "TIMESTAMP", "2.5", "real", "2,5"},
    // A TEXT column turns numbers into texts when they are stored: they are texts then.
    {"TextHoldingText", "TEXT", "'abc'", "text", "abc"},
    {"TextHoldingStoredNumber", "TEXT", "1.5", "text", "1.5"},
    {"TextHoldingBlob", "TEXT", "X'4100FF22'", "blob", kBlobBytes},
    {"BlobHoldingBlob", "BLOB", "X'4100FF22'", "blob", kBlobBytes},
    {"BlobHoldingText", "BLOB", "'abc'", "text", "abc"},
};

INSTANTIATE_TEST_SUITE_P(StoredClassE2e, StoredClassTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<StoredCase>& info) {
                           return info.param.name;
                         });

// Values of every class in one result, row after row: each keeps its own form, and a value
// never leaves a trace in the next row's field.
TEST(StoredClassE2e, MixedClassesRowAfterRow) {
  ToolTree tree;
  EngineDb db(tree, EngineDb::kSqlite);
  db.Exec(
      "CREATE TABLE v (n INTEGER PRIMARY KEY, i INTEGER, r REAL, b BOOLEAN, d DATE);"
      "INSERT INTO v VALUES (1, 7, 2.5, 1, '2004-08-23'),"
      " (2, 1.5, 'abc', -1, 1.5),"
      " (3, 'xyz', 1e300, 'nein', 'bald'),"
      " (4, NULL, NULL, NULL, NULL),"
      " (5, X'41', 3, 0, 20040823);");
  db.WriteStatements("[WERT]\nSQL001=SELECT n, i, r, b, d FROM v\n");
  RunOptions options;
  options.env = {{"LC_ALL", "de_DE.UTF-8"}};
  RunResult r = tree.Run({"WERT", "T1", "out.dta", "1"}, options);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "5 Saetze kopiert in Datei out.dta \n");
  EXPECT_EQ(ReadFile(tree.work() / "out.dta"),
            "\"1\",\"7\",\"2,5\",\"Wahr\",\"23.08.2004\"\r\n"
            "\"2\",\"1,5\",\"abc\",\"Wahr\",\"1,5\"\r\n"
            "\"3\",\"xyz\",\"1e+300\",\"nein\",\"bald\"\r\n"
            "\"4\",\"\",\"\",\"\",\"\"\r\n"
            "\"5\",\"A\",\"3\",\"Falsch\",\"20040823\"\r\n");
}

// Values without a declared type: expressions, aggregates and window functions, and columns
// declared with no type, as BLOB or with a type of numeric affinity that the driver reports as
// text. A real is written in the locale's form, an integer, a text and a blob in their own,
// whatever looks like what.
struct ExpressionCase {
  const char* name;
  const char* select;
  const char* german;  // under de_DE.UTF-8
  const char* c;       // under C
};

void PrintTo(const ExpressionCase& c, std::ostream* os) { *os << c.name; }

const ExpressionCase kExpressions[] = {
    {"Product", "price * qty FROM pr WHERE id = 1", "7,5", "7.5"},
    {"CastToReal", "CAST(price AS REAL) FROM pr WHERE id = 1", "2,5", "2.5"},
    {"Window", "max(price) OVER () FROM pr WHERE id = 1", "2,5", "2.5"},
    {"Sum", "sum(price) FROM pr", "2,6", "2.6"},
    {"Total", "total(qty) FROM pr", "10", "10"},
    {"SumOfIntegers", "sum(qty) FROM pr", "10", "10"},
    {"Count", "count(*) FROM pr", "2", "2"},
    {"UntypedReal", "u FROM untyped WHERE n = 1", "1,5", "1.5"},
    {"UntypedLargeReal", "u FROM untyped WHERE n = 2", "1e+300", "1e+300"},
    {"UntypedZero", "u FROM untyped WHERE n = 3", "0", "0"},
    {"UntypedInteger", "u FROM untyped WHERE n = 4", "7", "7"},
    {"UntypedTextLikeAReal", "u FROM untyped WHERE n = 5", "1.5", "1.5"},
    {"UntypedTextLikeABlob", "u FROM untyped WHERE n = 6", "X'41'", "X'41'"},
    {"UntypedBlob", "u FROM untyped WHERE n = 7", "A", "A"},
    {"BlobColumnReal", "b FROM pr2 WHERE n = 1", "1,5", "1.5"},
    {"BlobColumnZero", "b FROM pr2 WHERE n = 3", "0", "0"},
    {"UnsignedBigIntReal", "ubi FROM pr2 WHERE n = 1", "1,5", "1.5"},
    {"UnsignedBigIntLargeReal", "ubi FROM pr2 WHERE n = 2", "1e+300", "1e+300"},
    {"UnsignedBigIntText", "ubi FROM pr2 WHERE n = 4", "abc", "abc"},
    {"TableOfSelect", "x FROM copied", "7,5", "7.5"},
    {"FormattedText", "printf('%.1f', price) FROM pr WHERE id = 1", "2.5", "2.5"},
    {"TextCast", "CAST(price AS TEXT) FROM pr WHERE id = 1", "2.5", "2.5"},
};

class StoredExpressionTest : public ::testing::TestWithParam<std::tuple<ExpressionCase, bool>> {};

TEST_P(StoredExpressionTest, RealInTheLocalesFormWhateverItsColumn) {
  const auto& [c, german] = GetParam();
  ToolTree tree;
  EngineDb db(tree, EngineDb::kSqlite);
  db.Exec(
      "CREATE TABLE pr (id INTEGER, price REAL, qty INTEGER);"
      "INSERT INTO pr VALUES (1, 2.5, 3), (2, 0.1, 7);"
      "CREATE TABLE untyped (n INTEGER, u);"
      "INSERT INTO untyped VALUES (1, 1.5), (2, 1e300), (3, 0.0), (4, 7), (5, '1.5'),"
      " (6, 'X''41'''), (7, X'41');"
      "CREATE TABLE pr2 (n INTEGER, b BLOB, ubi UNSIGNED BIG INT);"
      "INSERT INTO pr2 VALUES (1, 1.5, 1.5), (2, 1e300, 1e300), (3, 0.0, 0.0), (4, 'abc', 'abc');"
      "CREATE TABLE copied AS SELECT price * qty AS x FROM pr WHERE id = 1;");
  db.WriteStatements(std::string("[WERT]\nSQL001=SELECT ") + c.select + "\n");
  RunOptions options;
  options.env = {{"LC_ALL", german ? "de_DE.UTF-8" : "C"}};
  RunResult r = tree.Run({"WERT", "T1", "out.dta", "1"}, options);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.out, "1 Saetze kopiert in Datei out.dta \n");
  EXPECT_EQ(ReadFile(tree.work() / "out.dta"),
            std::string("\"") + (german ? c.german : c.c) + "\"\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    StoredClassE2e, StoredExpressionTest,
    ::testing::Combine(::testing::ValuesIn(kExpressions), ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<ExpressionCase, bool>>& info) {
      return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "German" : "C");
    });

}  // namespace
