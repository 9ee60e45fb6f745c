// The text form of column values as they reach the download file, on SQLite and
// PostgreSQL, under a German UTF-8 locale unless a case says otherwise.

#include <gtest/gtest.h>
#include <regex.h>

#include <cstdio>
#include <map>

#include "harness.h"

namespace {

struct ValueCase {
  const char* name;
  EngineDb::Engine engine;
  const char* type;   // declared type of the one column
  std::string value;  // SQL expression stored in it
  std::string text;   // the field text expected in the download file
  std::vector<std::string> dsn_extra = {};
  std::map<std::string, std::string> env = {{"LC_ALL", "de_DE.UTF-8"}};
  bool pattern = false;  // `text` is a regular expression
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

// Whether the whole of `text` matches the extended regular expression `pattern`.
bool WholeMatch(const std::string& text, const std::string& pattern) {
  regex_t expression;
  if (regcomp(&expression, ("^" + pattern + "$").c_str(), REG_EXTENDED | REG_NOSUB) != 0) {
    return false;
  }
  const bool matched = regexec(&expression, text.c_str(), 0, nullptr, 0) == 0;
  regfree(&expression);
  return matched;
}

class ValueTextTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ValueTextTest, FieldTextInTheDownloadFile) {
  const ValueCase& c = GetParam();
  ToolTree tree;
  EngineDb db(tree, c.engine, c.dsn_extra);
  db.Exec(std::string("CREATE TABLE v (c ") + c.type + "); INSERT INTO v VALUES (" + c.value +
          ");");
  db.WriteStatements("[WERT]\nSQL001=SELECT c FROM v\n");

  RunOptions options;
  options.env = c.env;
  RunResult r = tree.Run({"WERT", "T1", "out.dta", "1"}, options);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "1 Saetze kopiert in Datei out.dta \n");
  const std::string file = ReadFile(tree.work() / "out.dta");
  if (c.pattern) {
    EXPECT_TRUE(WholeMatch(file, "\"" + c.text + "\"\r\n")) << file;
  } else {
    EXPECT_EQ(file, "\"" + c.text + "\"\r\n");
  }
}

// 125000 numbers of seven digits, separated by commas: just under 1 MB.
std::string LongText() {
  std::string text;
  char number[16];
  for (int g = 1; g <= 125000; ++g) {
    std::snprintf(number, sizeof number, g == 1 ? "%07d" : ",%07d", g);
    text += number;
  }
  return text;
}

const char* const kSqliteLong =
    "(WITH RECURSIVE c(g) AS (SELECT 1 UNION ALL SELECT g + 1 FROM c WHERE g < 125000)"
    " SELECT group_concat(printf('%07d', g), ',') FROM c)";
const char* const kPostgresLong =
    "(SELECT string_agg(lpad(g::text, 7, '0'), ',' ORDER BY g) FROM generate_series(1, 125000) g)";

constexpr EngineDb::Engine kSqlite = EngineDb::kSqlite;
constexpr EngineDb::Engine kPostgres = EngineDb::kPostgres;
const std::map<std::string, std::string> kGerman = {{"LC_ALL", "de_DE.UTF-8"}};
const std::map<std::string, std::string> kC = {{"LC_ALL", "C"}};
// The locale as users usually set it, with LC_ALL empty, and with its numbers overridden.
const std::map<std::string, std::string> kLang = {{"LC_ALL", ""}, {"LANG", "de_DE.UTF-8"}};
const std::map<std::string, std::string> kLangNumericC = {
    {"LC_ALL", ""}, {"LANG", "de_DE.UTF-8"}, {"LC_NUMERIC", "C"}};
const std::string kUmlauts = "\xC3\x84pfel Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC \xC3\xBC";

const ValueCase kCases[] = {
    {"SqliteInteger", kSqlite, "INTEGER", "-42", "-42"},
    {"PostgresInteger", kPostgres, "INTEGER", "-42", "-42"},
    {"SqliteBigint", kSqlite, "BIGINT", "9007199254740993", "9007199254740993"},
    {"PostgresBigint", kPostgres, "BIGINT", "9007199254740993", "9007199254740993"},
    {"SqliteNumeric", kSqlite, "NUMERIC(12,2)", "25884.90", "25884,9"},
    {"PostgresNumeric", kPostgres, "NUMERIC(12,2)", "25884.90", "25884,9"},
    {"SqliteNumericWhole", kSqlite, "NUMERIC(12,2)", "1234567.00", "1234567"},
    {"PostgresNumericWhole", kPostgres, "NUMERIC(12,2)", "1234567.00", "1234567"},
    {"PostgresNumericNegative", kPostgres, "NUMERIC(12,2)", "-0.50", "-0,5"},
    {"SqliteDoubleFifteenDigits", kSqlite, "DOUBLE", "1.0 / 3", "0,333333333333333"},
    {"PostgresDoubleFifteenDigits", kPostgres, "DOUBLE PRECISION", "1.0 / 3",
     "0,333333333333333"},
    {"PostgresReal", kPostgres, "REAL", "2.5", "2,5"},
    {"SqliteDoubleNoBinaryNoise", kSqlite, "DOUBLE", "0.1 + 0.2", "0,3"},
    {"PostgresDoubleNoBinaryNoise", kPostgres, "DOUBLE PRECISION", "0.1 + 0.2", "0,3"},
    {"SqliteDoubleWhole", kSqlite, "DOUBLE", "100.0", "100"},
    {"PostgresDoubleFifteenDigitWhole", kPostgres, "DOUBLE PRECISION", "999999999999999",
     "999999999999999"},
    // An exact decimal goes through floating point: 15 significant digits remain.
    {"PostgresNumericBeyondFifteenDigits", kPostgres, "NUMERIC(20,2)", "123456789012345.67",
     "123456789012346"},
    {"SqliteDoubleExponent", kSqlite, "DOUBLE", "123456789012345678",
     "1,23456789012346[eE]\\+?0*17", {}, kGerman, true},
    {"PostgresDoubleExponent", kPostgres, "DOUBLE PRECISION", "123456789012345678",
     "1,23456789012346[eE]\\+?0*17", {}, kGerman, true},
    {"SqliteDate", kSqlite, "DATE", "'2004-08-23'", "23.08.2004"},
    {"PostgresDate", kPostgres, "DATE", "'2004-08-23'", "23.08.2004"},
    {"SqliteTimestampMidnight", kSqlite, "TIMESTAMP", "'2004-08-23 00:00:00'", "23.08.2004"},
    {"PostgresTimestampMidnight", kPostgres, "TIMESTAMP", "'2004-08-23 00:00:00'",
     "23.08.2004"},
    {"SqliteTimestamp", kSqlite, "TIMESTAMP", "'2004-08-23 12:34:56'", "23.08.2004 12:34:56"},
    {"PostgresTimestamp", kPostgres, "TIMESTAMP", "'2004-08-23 12:34:56'",
     "23.08.2004 12:34:56"},
    {"PostgresTimestampOneSecondPastMidnight", kPostgres, "TIMESTAMP", "'2004-08-23 00:00:01'",
     "23.08.2004 00:00:01"},
    {"SqliteTimestampFraction", kSqlite, "TIMESTAMP", "'2004-08-23 12:34:56.789'",
     "23.08.2004 12:34:56"},
    {"PostgresTimestampFraction", kPostgres, "TIMESTAMP", "'2004-08-23 12:34:56.789'",
     "23.08.2004 12:34:56"},
    {"SqliteTime", kSqlite, "TIME", "'07:05:09'", "07:05:09"},
    {"PostgresTime", kPostgres, "TIME", "'07:05:09'", "07:05:09"},
    // Years below 1000 keep four digits, in the locale's order of day, month and year.
    {"SqliteDateYearOne", kSqlite, "DATE", "'0001-01-01'", "01.01.0001"},
    {"PostgresDateYearOne", kPostgres, "DATE", "'0001-01-01'", "01.01.0001"},
    {"SqliteTimestampYearOne", kSqlite, "TIMESTAMP", "'0001-01-01 00:00:01'",
     "01.01.0001 00:00:01"},
    {"PostgresTimestampYearOne", kPostgres, "TIMESTAMP", "'0001-01-01 00:00:01'",
     "01.01.0001 00:00:01"},
    {"PostgresDateYear999", kPostgres, "DATE", "'0999-12-31'", "31.12.0999"},
    {"PostgresDateYearOneCLocale", kPostgres, "DATE", "'0001-02-03'", "02/03/0001", {}, kC},
    {"PostgresTimestampLastSecond", kPostgres, "TIMESTAMP", "'9999-12-31 23:59:59'",
     "31.12.9999 23:59:59"},
    {"PostgresDateLastDay", kPostgres, "DATE", "'9999-12-31'", "31.12.9999"},
    {"PostgresTimestampWithZone", kPostgres, "TIMESTAMPTZ", "'2004-08-23 12:34:56+00'",
     "23.08.2004 12:34:56", {"ConnSettings=SET TimeZone='UTC'"}},
    // Values beyond the C structs: where the driver turns a value into a text that is no
    // date, that text, never a plausible date. The driver gives an infinite timestamp as
    // the last second of the calendar, which no reader can tell from that second.
    {"PostgresDateInfinity", kPostgres, "DATE", "'infinity'", "0000-00-00"},
    {"PostgresDateMinusInfinity", kPostgres, "DATE", "'-infinity'", "0000-00-00"},
    {"PostgresTimestampInfinity", kPostgres, "TIMESTAMP", "'infinity'", "31.12.9999 23:59:59"},
    {"PostgresTimestampMinusInfinity", kPostgres, "TIMESTAMP", "'-infinity'",
     "9999-01-01 00:00:00 BC"},
    {"PostgresTimestampWithZoneMinusInfinity", kPostgres, "TIMESTAMPTZ", "'-infinity'",
     "9999-01-01 00:00:00 BC"},
    {"PostgresDateInfinityCLocale", kPostgres, "DATE", "'infinity'", "0000-00-00", {}, kC},
    {"PostgresDateInfinityCastToText", kPostgres, "TEXT", "'infinity'::date::text", "infinity"},
    {"PostgresTimestampInfinityCastToText", kPostgres, "TEXT",
     "'infinity'::timestamp::text", "infinity"},
    {"PostgresDateYear10000", kPostgres, "DATE", "'10000-01-01'", "1000-00-00"},
    {"PostgresTimestampYear10000", kPostgres, "TIMESTAMP", "'10000-01-01 12:00:00'",
     "0000-00-00 00:00:00"},
    {"PostgresTimestampBeforeChrist", kPostgres, "TIMESTAMP", "'0044-03-15 10:00:00 BC'",
     "0044-03-15 10:00:00 BC"},
    {"PostgresTimeEndOfDay", kPostgres, "TIME", "'24:00:00'", "24:00:00"},
    // Cast to text, the server's own forms arrive.
    {"PostgresDateYear10000CastToText", kPostgres, "TEXT", "'10000-01-01'::date::text",
     "10000-01-01"},
    {"PostgresDateBeforeChristCastToText", kPostgres, "TEXT", "'0044-03-15 BC'::date::text",
     "0044-03-15 BC"},
    // The driver drops the era of a date before Christ.
    {"PostgresDateBeforeChrist", kPostgres, "DATE", "'0044-03-15 BC'", "15.03.0044"},
    // Floating-point specials in the C library's forms.
    {"PostgresDoubleInfinity", kPostgres, "DOUBLE PRECISION", "'Infinity'", "inf"},
    {"PostgresDoubleMinusInfinity", kPostgres, "DOUBLE PRECISION", "'-Infinity'", "-inf"},
    {"PostgresDoubleNaN", kPostgres, "DOUBLE PRECISION", "'NaN'", "nan"},
    {"PostgresDoubleNegativeZero", kPostgres, "DOUBLE PRECISION", "'-0'", "-0"},
    // Single precision with the shortest digits of its own value, not of its widened double;
    // double precision with its 15 digits.
    {"PostgresRealOneTenth", kPostgres, "REAL", "0.1", "0,1"},
    {"PostgresRealOnePointOne", kPostgres, "REAL", "1.1", "1,1"},
    {"PostgresRealThird", kPostgres, "REAL", "1.0 / 3", "0,33333334"},
    {"PostgresRealLargestExactInteger", kPostgres, "REAL", "16777216", "16777216"},
    {"PostgresRealBeyondExactIntegers", kPostgres, "REAL", "16777217", "16777216"},
    {"PostgresRealTenDigits", kPostgres, "REAL", "1e10", "10000000000"},
    {"PostgresRealMaximum", kPostgres, "REAL", "3.4028235e38", "3,4028235e+38"},
    {"PostgresRealSmall", kPostgres, "REAL", "1.5e-7", "1,5e-07"},
    {"PostgresRealNegativeZero", kPostgres, "REAL", "'-0'", "-0"},
    {"PostgresRealNaN", kPostgres, "REAL", "'NaN'", "nan"},
    {"PostgresRealInfinity", kPostgres, "REAL", "'-Infinity'", "-inf"},
    {"PostgresFloat24IsSingle", kPostgres, "FLOAT(24)", "0.1", "0,1"},
    {"PostgresFloat25IsDouble", kPostgres, "FLOAT(25)", "16777217", "16777217"},
    {"PostgresDoubleOnePointOne", kPostgres, "DOUBLE PRECISION", "1.1", "1,1"},
    {"PostgresDoubleBeyondSingle", kPostgres, "DOUBLE PRECISION", "16777217", "16777217"},
    {"PostgresDoubleWidenedSingle", kPostgres, "DOUBLE PRECISION", "0.1::real",
     "0,100000001490116"},
    // SQLite's driver reports a DECIMAL column as text; its numeric affinity makes the value
    // a floating-point number, written in the locale's form.
    {"SqliteDecimalAsStored", kSqlite, "DECIMAL(12,2)", "25884.90", "25884,9"},
    {"SqliteDateOtherForm", kSqlite, "DATE", "'2004/08/23'", "2004/08/23"},
    // SQLite keeps a date as the text it was given: the ISO forms are dates, others not.
    {"SqliteDateYear10000", kSqlite, "DATE", "'10000-01-01'", "10000-01-01"},
    {"SqliteTimestampWithT", kSqlite, "TIMESTAMP", "'2004-08-23T12:34:56'",
     "23.08.2004 12:34:56"},
    {"SqliteTimestampWithZone", kSqlite, "TIMESTAMP", "'2004-08-23 12:34:56+02:00'",
     "23.08.2004 12:34:56"},
    {"SqliteDateHoldingATimestamp", kSqlite, "DATE", "'2004-08-23 10:00:00'", "23.08.2004"},
    {"SqliteTimestampHoldingADate", kSqlite, "TIMESTAMP", "'2004-08-23'", "23.08.2004"},
    {"SqliteTimeWithoutSeconds", kSqlite, "TIME", "'12:34'", "12:34:00"},
    {"SqliteDateNoSuchDay", kSqlite, "DATE", "'2004-02-30'", "2004-02-30"},
    {"SqliteDateLeapDay", kSqlite, "DATE", "'2004-02-29'", "29.02.2004"},
    {"SqliteDateNoLeapDay", kSqlite, "DATE", "'1900-02-29'", "1900-02-29"},
    {"SqliteDateText", kSqlite, "DATE", "'bald'", "bald"},
    {"SqliteDateInfinityText", kSqlite, "DATE", "'infinity'", "infinity"},
    {"SqliteTimeBeyondADay", kSqlite, "TIME", "'25:00:00'", "25:00:00"},
    {"SqliteNullInteger", kSqlite, "INTEGER", "NULL", ""},
    {"PostgresNullInteger", kPostgres, "INTEGER", "NULL", ""},
    {"SqliteNullDate", kSqlite, "DATE", "NULL", ""},
    {"PostgresNullTimestamp", kPostgres, "TIMESTAMP", "NULL", ""},
    {"PostgresNullText", kPostgres, "TEXT", "NULL", ""},
    // As characters (the driver's default) a logical value arrives as the digit.
    {"PostgresBooleanAsChar", kPostgres, "BOOLEAN", "true", "1"},
    {"PostgresBooleanFalseAsChar", kPostgres, "BOOLEAN", "false", "0"},
    {"PostgresBooleanTrue", kPostgres, "BOOLEAN", "true", "Wahr", {"BoolsAsChar=0"}},
    {"PostgresBooleanFalse", kPostgres, "BOOLEAN", "false", "Falsch", {"BoolsAsChar=0"}},
    {"PostgresBooleanNull", kPostgres, "BOOLEAN", "NULL", "", {"BoolsAsChar=0"}},
    {"SqliteBooleanTrue", kSqlite, "BOOLEAN", "1", "Wahr"},
    {"SqliteBooleanFalse", kSqlite, "BOOLEAN", "0", "Falsch"},
    {"SqliteUmlauts", kSqlite, "TEXT", "'" + kUmlauts + "'", kUmlauts},
    {"PostgresUmlauts", kPostgres, "TEXT", "'" + kUmlauts + "'", kUmlauts},
    {"PostgresVarcharUmlauts", kPostgres, "VARCHAR(20)", "'" + kUmlauts + "'", kUmlauts},
    {"PostgresCharPadded", kPostgres, "CHAR(5)", "'ab'", "ab   "},
    {"SqliteLongText", kSqlite, "TEXT", kSqliteLong, LongText()},
    {"PostgresLongText", kPostgres, "TEXT", kPostgresLong, LongText()},
    {"SqliteBlobWithNul", kSqlite, "BLOB", "X'41004243FF'", std::string("A\0BC\xFF", 5)},
    {"PostgresByteaWithNul", kPostgres, "BYTEA", "'\\x41004243ff'::bytea",
     std::string("A\0BC\xFF", 5)},
    {"SqliteEmptyBlob", kSqlite, "BLOB", "X''", ""},
    {"SqliteNumericCLocale", kSqlite, "NUMERIC(12,2)", "25884.90", "25884.9", {}, kC},
    {"PostgresNumericCLocale", kPostgres, "NUMERIC(12,2)", "25884.90", "25884.9", {}, kC},
    {"PostgresDoubleCLocale", kPostgres, "DOUBLE PRECISION", "-1.5", "-1.5", {}, kC},
    // The C locale's short date is %m/%d/%y, with the year in four digits.
    {"SqliteDateCLocale", kSqlite, "DATE", "'2004-08-23'", "08/23/2004", {}, kC},
    {"PostgresDateCLocale", kPostgres, "DATE", "'2004-08-23'", "08/23/2004", {}, kC},
    {"PostgresNumericLatin1Locale", kPostgres, "NUMERIC(12,2)", "25884.90", "25884,9", {},
     {{"LC_ALL", "de_DE"}}},
    {"SqliteNumericFromLang", kSqlite, "NUMERIC(12,2)", "25884.90", "25884,9", {}, kLang},
    {"PostgresDateFromLang", kPostgres, "DATE", "'2004-08-23'", "23.08.2004", {}, kLang},
    {"SqliteNumericLcNumericC", kSqlite, "NUMERIC(12,2)", "25884.90", "25884.9", {},
     kLangNumericC},
    {"PostgresNumericLcNumericC", kPostgres, "NUMERIC(12,2)", "25884.90", "25884.9", {},
     kLangNumericC},
    {"PostgresDateLcNumericC", kPostgres, "DATE", "'2004-08-23'", "23.08.2004", {},
     kLangNumericC},
};

INSTANTIATE_TEST_SUITE_P(
    ValueTextE2e, ValueTextTest, ::testing::ValuesIn(kCases),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return info.param.name; });

struct StandInCase {
  const char* name;
  EngineDb::Engine engine;
  std::vector<std::string> dsn_extra;
};

void PrintTo(const StandInCase& c, std::ostream* os) { *os << c.name; }

class CalendarStandInTest : public ::testing::TestWithParam<StandInCase> {};

// Dates and times that are read as text leave the other columns and the following rows as
// they are, also when the driver reads the result in blocks of two rows; a text that is no
// date is written as the driver gives it.
TEST_P(CalendarStandInTest, StandInsAmongOthersInOneResult) {
  const StandInCase& c = GetParam();
  ToolTree tree;
  EngineDb db(tree, c.engine, c.dsn_extra);
  db.Exec(
      "CREATE TABLE v (n INTEGER, d DATE, t TIMESTAMP, s TEXT);"
      "INSERT INTO v VALUES"
      " (1, 'infinity', '2004-08-23 12:34:56', 'a'),"
      " (2, '2004-08-23', 'infinity', 'b'),"
      " (3, '9999-12-31', '9999-12-31 23:59:59', 'c'),"
      " (4, '-infinity', '-infinity', 'd'),"
      " (5, NULL, NULL, NULL),"
      " (6, '0001-01-01', '0001-01-01 00:00:00', 'f'),"
      " (7, '2004-08-24', '2004-08-24 00:00:01', 'g');");
  db.WriteStatements("[WERT]\nSQL001=SELECT n, d, t, s FROM v ORDER BY n\n");
  RunResult r = tree.Run({"WERT", "T1", "out.dta", "1"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "7 Saetze kopiert in Datei out.dta \n");
  EXPECT_EQ(ReadFile(tree.work() / "out.dta"),
            "\"1\",\"0000-00-00\",\"23.08.2004 12:34:56\",\"a\"\r\n"
            "\"2\",\"23.08.2004\",\"31.12.9999 23:59:59\",\"b\"\r\n"
            "\"3\",\"31.12.9999\",\"31.12.9999 23:59:59\",\"c\"\r\n"
            "\"4\",\"0000-00-00\",\"9999-01-01 00:00:00 BC\",\"d\"\r\n"
            "\"5\",\"\",\"\",\"\"\r\n"
            "\"6\",\"01.01.0001\",\"01.01.0001\",\"f\"\r\n"
            "\"7\",\"24.08.2004\",\"24.08.2004 00:00:01\",\"g\"\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    ValueTextE2e, CalendarStandInTest,
    ::testing::Values(StandInCase{"PostgresWholeResult", kPostgres, {}},
                      StandInCase{"PostgresBlocksOfTwoRows", kPostgres,
                               {"UseDeclareFetch=1", "Fetch=2"}}),
    [](const ::testing::TestParamInfo<StandInCase>& info) { return info.param.name; });

struct WidthCase {
  const char* name;
  EngineDb::Engine engine;
  const char* type;
  std::vector<int> lengths;
};

void PrintTo(const WidthCase& c, std::ostream* os) { *os << c.name; }

class TextWidthTest : public ::testing::TestWithParam<WidthCase> {};

// Texts just below, at and above the sizes at which a reader's buffer may have to grow, also
// texts longer than the declared width (SQLite does not enforce it), arrive whole.
TEST_P(TextWidthTest, TextsAroundBufferSizesArriveWhole) {
  const WidthCase& c = GetParam();
  ToolTree tree;
  EngineDb db(tree, c.engine);
  // Each text: its length in six digits, then the letters a to j over and over.
  const char* text = c.engine == EngineDb::kSqlite
                         ? "substr(printf('%06d', n) || replace(hex(zeroblob(n)), '00', "
                           "'abcdefghij'), 1, n)"
                         : "substr(lpad(n::text, 6, '0') || repeat('abcdefghij', n), 1, n)";
  std::string sql = std::string("CREATE TABLE n (n INTEGER); CREATE TABLE v (c ") + c.type + ");";
  for (int length : c.lengths) sql += "INSERT INTO n VALUES (" + std::to_string(length) + ");";
  db.Exec(sql + "INSERT INTO v SELECT " + text + " FROM n;");
  db.WriteStatements("[WERT]\nSQL001=SELECT c FROM v\n");

  RunResult r = tree.Run({"WERT", "T1", "out.dta", "1"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, std::to_string(c.lengths.size()) + " Saetze kopiert in Datei out.dta \n");
  std::string expected;
  for (int length : c.lengths) {
    char number[16];
    std::snprintf(number, sizeof number, "%06d", length);
    std::string value = number;
    while (static_cast<int>(value.size()) < length) value += "abcdefghij";
    value.resize(static_cast<size_t>(length));
    expected.append("\"").append(value).append("\"\r\n");
  }
  const std::string file = ReadFile(tree.work() / "out.dta");
  EXPECT_EQ(file.size(), expected.size());
  EXPECT_TRUE(file == expected) << "the texts differ";
}

INSTANTIATE_TEST_SUITE_P(
    ValueTextE2e, TextWidthTest,
    ::testing::Values(
        WidthCase{"SqliteText", kSqlite, "TEXT",
                  {6, 63, 64, 65, 8190, 8191, 8192, 65535, 65536, 65537, 200000}},
        WidthCase{"SqliteBeyondDeclaredWidth", kSqlite, "VARCHAR(100)",
                  {99, 100, 101, 200, 70000}},
        WidthCase{"PostgresText", kPostgres, "TEXT",
                  {6, 63, 64, 65, 8190, 8191, 8192, 65535, 65536, 65537, 200000}},
        WidthCase{"PostgresVarchar", kPostgres, "VARCHAR(100)", {6, 63, 64, 65, 99, 100}}),
    [](const ::testing::TestParamInfo<WidthCase>& info) { return info.param.name; });

}  // namespace
