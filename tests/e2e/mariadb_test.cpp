// The built executable against the private MariaDB server of the test run: the login, the
// text forms of its values, and placeholder values that must stay inside their literals
// although MariaDB reads a backslash in a literal as an escape unless the session's
// sql_mode has NO_BACKSLASH_ESCAPES, and although in the client character sets gbk, sjis
// and big5 a backslash may be the second byte of a character.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <tuple>

#include "harness.h"
#include "stored_values.h"
#include "literal_probes.h"

namespace {

// Skips the test when the test run has no MariaDB server (its packages are not installed).
template <typename Base>
class WithMaria : public Base {
 protected:
  void SetUp() override {
    server_ = FindMariaServer();
    if (!server_) GTEST_SKIP() << "the MariaDB server of the test run is not there";
  }
  std::optional<MariaServer> server_;
};

// A database of its own for each instance, so that tests running at the same time never
// meet, reached through the data source "DB" of `tree` with the test user's login. Its
// comparisons are exact: letter case and trailing blanks count.
class MariaDb {
 public:
  MariaDb(ToolTree& tree, const MariaServer& server, const std::vector<std::string>& dsn_extra)
      : server_(server) {
    static int instances = 0;
    server_.database =
        "quarnel_" + std::to_string(getpid()) + "_" + std::to_string(++instances);
    if (server.Exec("CREATE DATABASE " + server_.database +
                    " CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin;") != 0) {
      throw std::runtime_error("cannot create database " + server_.database);
    }
    server_.AddDataSource(tree, "DB", dsn_extra);
    tree.WriteLogin("MARIA", "DB", server_.user, server_.password);
  }
  ~MariaDb() { server_.Exec("DROP DATABASE " + server_.database + ";"); }
  MariaDb(const MariaDb&) = delete;
  MariaDb& operator=(const MariaDb&) = delete;

  void Exec(const std::string& sql) const {
    if (server_.Exec(sql) != 0) throw std::runtime_error("mariadb failed on: " + sql.substr(0, 200));
  }
  std::string Query(const std::string& sql) const { return server_.Query(sql); }

 private:
  MariaServer server_;
};

// A literal that holds `text` byte for byte whatever the session's sql_mode.
std::string HexLiteral(const std::string& text) { return "X'" + Hex(text) + "'"; }

// --- Login ---

using MariaLoginTest = WithMaria<::testing::Test>;

TEST_F(MariaLoginTest, RightPasswordLogsIn) {
  ToolTree tree;
  MariaDb db(tree, *server_, {});
  tree.WriteStatements("MARIA", "[EXPORT]\nSQL001=SELECT CURRENT_USER(), '$parm01'\n");
  RunResult r = tree.Run({"EXPORT", "T1", "out.dta", "1"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "1 Saetze kopiert in Datei out.dta \n");
  EXPECT_EQ(ReadFile(tree.work() / "out.dta"), "\"quarnel@localhost\",\"T1\"\r\n");
}

// The first prepare fails, which ends the run before the download file is touched, as a
// login to fix; the message and the reason line show the driver's reason but neither the
// given nor the right password.
TEST_F(MariaLoginTest, WrongPasswordEndsWithCodeEleven) {
  ToolTree tree;
  MariaDb db(tree, *server_, {});
  const std::string wrong_password = "falsch-Kennwort-0815";
  tree.WriteLogin("MARIA", "DB", server_->user, wrong_password);
  tree.WriteStatements("MARIA", "[EXPORT]\nSQL001=SELECT 1\n");
  WriteFile(tree.work() / "out.dta", "alt");
  RunResult r = tree.Run({"EXPORT", "T1", "out.dta", "1"});
  EXPECT_EQ(r.exit_code, 11);
  EXPECT_EQ(MaskDriverText(r.out), "Exception bei Datenbank Prepare\n SELECT 1 \r\n<Treiber>\n\n");
  EXPECT_EQ(r.out.find(wrong_password), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(server_->password), std::string::npos) << r.out;
  EXPECT_TRUE(r.err.starts_with("QUARNELSTROBEX.EXE: Datenbank Prepare, Datenquelle DB: SQLSTATE "
                                "28000, Code 1045: "))
      << r.err;
  EXPECT_TRUE(r.err.ends_with("; Anmeldung oder Datenquelle berichtigen; ein neuer Lauf hilft "
                              "nicht\n"))
      << r.err;
  EXPECT_EQ(r.err.find(wrong_password), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(tree.work() / "out.dta"), "alt");
}

// --- Text forms ---

struct ValueCase {
  const char* name;
  const char* type;   // declared type of the one column
  std::string value;  // SQL expression stored in it
  std::string text;   // the field text expected in the download file
  std::map<std::string, std::string> env = {{"LC_ALL", "de_DE.UTF-8"}};
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class MariaValueTextTest : public WithMaria<::testing::TestWithParam<ValueCase>> {};

TEST_P(MariaValueTextTest, FieldTextInTheDownloadFile) {
  const ValueCase& c = GetParam();
  ToolTree tree;
  MariaDb db(tree, *server_, {});
  db.Exec(std::string("CREATE TABLE v (c ") + c.type + "); INSERT INTO v VALUES (" + c.value +
          ");");
  tree.WriteStatements("MARIA", "[WERT]\nSQL001=SELECT c FROM v\n");

  RunOptions options;
  options.env = c.env;
  RunResult r = tree.Run({"WERT", "T1", "out.dta", "1"}, options);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "1 Saetze kopiert in Datei out.dta \n");
  EXPECT_EQ(ReadFile(tree.work() / "out.dta"), "\"" + c.text + "\"\r\n");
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

// seq_1_to_125000 is a table of the server's sequence engine.
const char* const kLongValue =
    "(SELECT GROUP_CONCAT(LPAD(seq, 7, '0') ORDER BY seq SEPARATOR ',') FROM seq_1_to_125000)";
const std::string kUmlauts = "\xC3\x84pfel Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC \xC3\xBC";

INSTANTIATE_TEST_SUITE_P(
    MariaE2e, MariaValueTextTest,
    ::testing::Values(
        ValueCase{"Int", "INT", "-42", "-42"},
        ValueCase{"Bigint", "BIGINT", "9007199254740993", "9007199254740993"},
        // The driver parses decimals itself; under a German numeric locale it would stop at
        // the point.
        ValueCase{"Decimal", "DECIMAL(12,2)", "25884.90", "25884,9"},
        ValueCase{"DecimalWhole", "DECIMAL(12,2)", "1234567.00", "1234567"},
        ValueCase{"DecimalNegative", "DECIMAL(12,2)", "-0.50", "-0,5"},
        ValueCase{"DecimalCLocale", "DECIMAL(12,2)", "25884.90", "25884.9", {{"LC_ALL", "C"}}},
        ValueCase{"DoubleFifteenDigits", "DOUBLE", "1e0 / 3", "0,333333333333333"},
        ValueCase{"DoubleNoBinaryNoise", "DOUBLE", "0.1e0 + 0.2e0", "0,3"},
        ValueCase{"DoubleNegative", "DOUBLE", "-1.5e0", "-1,5"},
        // FLOAT is single precision: the shortest digits of its own value, although the
        // driver's own text of it has six digits only (16777200).
        ValueCase{"FloatOneTenth", "FLOAT", "0.1", "0,1"},
        ValueCase{"FloatOnePointOne", "FLOAT", "1.1", "1,1"},
        ValueCase{"FloatThird", "FLOAT", "1e0 / 3", "0,33333334"},
        ValueCase{"FloatLargestExactInteger", "FLOAT", "16777216", "16777216"},
        ValueCase{"FloatTenDigits", "FLOAT", "1e10", "10000000000"},
        ValueCase{"FloatLarge", "FLOAT", "3.40282e38", "3,40282e+38"},
        ValueCase{"FloatNegative", "FLOAT", "-2.5", "-2,5"},
        ValueCase{"FloatCLocale", "FLOAT", "0.1", "0.1", {{"LC_ALL", "C"}}},
        ValueCase{"FloatOfDoublePrecision", "FLOAT(30)", "16777217", "16777217"},
        ValueCase{"DoubleOneTenth", "DOUBLE", "0.1e0", "0,1"},
        ValueCase{"DoubleBeyondSingle", "DOUBLE", "16777217", "16777217"},
        ValueCase{"DoubleSeventeenDigits", "DOUBLE", "123456789012345678e0",
                  "1,23456789012346e+17"},
        ValueCase{"DoubleWidenedSingle", "DOUBLE", "CAST(0.1 AS FLOAT)", "0,100000001490116"},
        ValueCase{"Date", "DATE", "'2004-08-23'", "23.08.2004"},
        ValueCase{"DatetimeMidnight", "DATETIME", "'2004-08-23 00:00:00'", "23.08.2004"},
        ValueCase{"Datetime", "DATETIME", "'2004-08-23 12:34:56'", "23.08.2004 12:34:56"},
        ValueCase{"DatetimeOneSecondPastMidnight", "DATETIME", "'2004-08-23 00:00:01'",
                  "23.08.2004 00:00:01"},
        ValueCase{"DatetimeFraction", "DATETIME(3)", "'2004-08-23 12:34:56.789'",
                  "23.08.2004 12:34:56"},
        ValueCase{"Time", "TIME", "'07:05:09'", "07:05:09"},
        // Unsigned 64-bit integers beyond the signed range.
        ValueCase{"BigintUnsignedMaximum", "BIGINT UNSIGNED", "18446744073709551615",
                  "18446744073709551615"},
        ValueCase{"BigintUnsignedAboveSigned", "BIGINT UNSIGNED", "9223372036854775808",
                  "9223372036854775808"},
        ValueCase{"BigintUnsignedAllBitsOf0", "BIGINT UNSIGNED", "~0", "18446744073709551615"},
        ValueCase{"BigintUnsignedZero", "BIGINT UNSIGNED", "0", "0"},
        ValueCase{"IntUnsignedMaximum", "INT UNSIGNED", "4294967295", "4294967295"},
        ValueCase{"BigintMinimum", "BIGINT", "-9223372036854775808", "-9223372036854775808"},
        // Times beyond a day and negative times are legal here; the C struct cannot hold
        // them, so they are written as the driver gives them.
        ValueCase{"TimeMaximum", "TIME", "'838:59:59'", "838:59:59"},
        ValueCase{"TimeMinimum", "TIME", "'-838:59:59'", "-838:59:59"},
        ValueCase{"TimeOneDay", "TIME", "'24:00:00'", "24:00:00"},
        ValueCase{"TimeNegativeSecond", "TIME", "'-00:00:01'", "-00:00:01"},
        ValueCase{"TimeLastOfADay", "TIME", "'23:59:59'", "23:59:59"},
        // Dates of day or month 0 are legal unless the sql_mode forbids them.
        ValueCase{"DateZero", "DATE", "'0000-00-00'", "0000-00-00"},
        ValueCase{"DateMonthZero", "DATE", "'2004-00-00'", "2004-00-00"},
        ValueCase{"DatetimeDayZero", "DATETIME", "'2004-08-00 12:00:00'", "2004-08-00 12:00:00"},
        ValueCase{"DateYearOne", "DATE", "'0001-01-01'", "01.01.0001"},
        ValueCase{"DatetimeLastSecond", "DATETIME", "'9999-12-31 23:59:59'",
                  "31.12.9999 23:59:59"},
        ValueCase{"DateLastDay", "DATE", "'9999-12-31'", "31.12.9999"},
        ValueCase{"NullInt", "INT", "NULL", ""},
        ValueCase{"NullDate", "DATE", "NULL", ""},
        ValueCase{"NullVarchar", "VARCHAR(10)", "NULL", ""},
        // BOOLEAN is a TINYINT(1): the driver reports a number, not a logical value.
        ValueCase{"BooleanTrue", "BOOLEAN", "TRUE", "1"},
        ValueCase{"BooleanFalse", "BOOLEAN", "FALSE", "0"},
        // BIT(1) is a logical value.
        ValueCase{"BitOne", "BIT(1)", "b'1'", "Wahr"},
        ValueCase{"BitZero", "BIT(1)", "b'0'", "Falsch"},
        ValueCase{"BitNull", "BIT(1)", "NULL", ""},
        ValueCase{"VarcharUmlauts", "VARCHAR(40)", "'" + kUmlauts + "'", kUmlauts},
        // Stored in another character set, the text still arrives in UTF-8.
        ValueCase{"Latin1VarcharUmlauts", "VARCHAR(40) CHARACTER SET latin1",
                  "'" + kUmlauts + "'", kUmlauts},
        ValueCase{"LongText", "MEDIUMTEXT", kLongValue, LongText()},
        ValueCase{"BlobWithNul", "BLOB", "X'41004243FF'", std::string("A\0BC\xFF", 5)}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return info.param.name; });

// Dates that are read as text, zero dates and the calendar's edges among them, leave the
// other columns and the following rows as they are.
TEST_F(MariaLoginTest, EdgeDatesAmongOthersInOneResult) {
  ToolTree tree;
  MariaDb db(tree, *server_, {});
  db.Exec(
      "CREATE TABLE v (n INT, d DATE, t DATETIME, s VARCHAR(5));"
      "INSERT INTO v VALUES (1, '9999-12-31', '2004-08-23 12:34:56', 'a'),"
      " (2, '2004-08-23', '9999-12-31 23:59:59', 'b'), (3, '0001-01-01', NULL, 'c'),"
      " (4, '0000-00-00', '0001-01-01 00:00:00', 'd'),"
      " (5, '2004-08-24', '2004-08-24 00:00:01', 'e');");
  tree.WriteStatements("MARIA", "[WERT]\nSQL001=SELECT n, d, t, s FROM v ORDER BY n\n");
  RunResult r = tree.Run({"WERT", "T1", "out.dta", "1"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "5 Saetze kopiert in Datei out.dta \n");
  EXPECT_EQ(ReadFile(tree.work() / "out.dta"),
            "\"1\",\"31.12.9999\",\"23.08.2004 12:34:56\",\"a\"\r\n"
            "\"2\",\"23.08.2004\",\"31.12.9999 23:59:59\",\"b\"\r\n"
            "\"3\",\"01.01.0001\",\"\",\"c\"\r\n"
            "\"4\",\"0000-00-00\",\"01.01.0001\",\"d\"\r\n"
            "\"5\",\"24.08.2004\",\"24.08.2004 00:00:01\",\"e\"\r\n");
}

// MariaDB's driver steps arrays of SQL_C_FLOAT by 8 bytes: single-precision columns in
// rowsets of 20 once came with another row's value or junk, and a corrupted heap. Every row
// of every column right, in full rowsets and a partial one.
class MariaSinglePrecisionTest : public WithMaria<::testing::TestWithParam<int>> {};

TEST_P(MariaSinglePrecisionTest, EveryRowOfARowsetRight) {
  const int rows = GetParam();
  ToolTree tree;
  MariaDb db(tree, *server_, {});
  std::string sql = "CREATE TABLE v (i INT, f FLOAT, d DOUBLE, g FLOAT, b BIT(1), s SMALLINT);";
  std::vector<std::string> expected;
  for (int n = 1; n <= rows; ++n) {
    const std::string i = std::to_string(n);
    sql += "INSERT INTO v VALUES (" + i + ", " + i + ".25, " + i + ".5, -" + i + ".75, " +
           std::to_string(n % 2) + ", " + i + ");";
    expected.push_back("\"" + i + "\",\"" + i + ",25\",\"" + i + ",5\",\"-" + i + ",75\",\"" +
                       (n % 2 ? "Wahr" : "Falsch") + "\",\"" + i + "\"");
  }
  db.Exec(sql);
  tree.WriteStatements("MARIA", "[WERT]\nSQL001=SELECT i, f, d, g, b, s FROM v\n");
  RunResult r = tree.Run({"WERT", "T1", "out.dta", "1"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.term_signal, 0);
  EXPECT_EQ(r.out, std::to_string(rows) + " Saetze kopiert in Datei out.dta \n");
  std::vector<std::string> written;
  const std::string file = ReadFile(tree.work() / "out.dta");
  for (size_t at = 0; at < file.size();) {
    const size_t end = file.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    written.push_back(file.substr(at, end - at));
    at = end + 2;
  }
  std::sort(written.begin(), written.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(written, expected);
}

INSTANTIATE_TEST_SUITE_P(MariaE2e, MariaSinglePrecisionTest, ::testing::Values(45, 101),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Rows" + std::to_string(info.param);
                         });

// --- Placeholders ---

// The session's sql_mode as the data source sets it.
struct ModeCase {
  const char* name;
  std::vector<std::string> dsn_extra;
  bool backslash_escapes;
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

const ModeCase kModes[] = {
    {"BackslashEscapes", {}, true},
    {"NoBackslashEscapes", {"InitStmt=SET SESSION sql_mode='NO_BACKSLASH_ESCAPES'"}, false},
};

class MariaSessionModeTest : public WithMaria<::testing::TestWithParam<ModeCase>> {};

// The placeholder tests below rely on the data source giving the tool's session this mode.
TEST_P(MariaSessionModeTest, DataSourceSetsTheMode) {
  const ModeCase& mode = GetParam();
  ToolTree tree;
  MariaDb db(tree, *server_, mode.dsn_extra);
  tree.WriteStatements("MARIA",
                       "[MODUS]\nSQL001=SELECT @@SESSION.sql_mode LIKE '%NO_BACKSLASH_ESCAPES%'\n");
  RunResult r = tree.Run({"MODUS", "T1", "out.dta", "1"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(ReadFile(tree.work() / "out.dta"), mode.backslash_escapes ? "\"0\"\r\n" : "\"1\"\r\n");
}

INSTANTIATE_TEST_SUITE_P(MariaE2e, MariaSessionModeTest, ::testing::ValuesIn(kModes),
                         [](const auto& info) { return std::string(info.param.name); });

// Names that a careless substitution would turn into SQL of their own; each one is stored,
// so finding exactly its row shows that it stayed inside the literal.
const std::vector<std::string> kStoredNames = {
    "Meier",
    "O'Brien",
    "$parm01",
    "a\\b",
    "abc\\",
    "a\nb",
    "\\' OR 1=1 -- ",
    "\\\\' OR 1=1 -- ",
    "' OR '1'='1",
    "x'; DROP TABLE terminal; -- ",
    "C:\\temp\\neu",
    "\\",
};

// $parm01 in two places; the capital form is not a placeholder and stays as written.
const char* const kStatements =
    "[SUCHE]\n"
    "SQL001=SELECT name, 'x$parm01y', '$PARM01'\n"
    "SQL002=FROM terminal WHERE name = '$parm01'\n";

struct PlaceholderCase {
  const char* name;
  std::string terminal;
  bool found;  // the row of exactly this name; otherwise none
};

void PrintTo(const PlaceholderCase& c, std::ostream* os) { *os << c.name; }

class MariaPlaceholderTest
    : public WithMaria<::testing::TestWithParam<std::tuple<ModeCase, PlaceholderCase>>> {};

TEST_P(MariaPlaceholderTest, TerminalNameStaysInsideItsLiteral) {
  const auto& [mode, c] = GetParam();
  ToolTree tree;
  MariaDb db(tree, *server_, mode.dsn_extra);
  std::string sql = "CREATE TABLE terminal (name VARCHAR(100));";
  for (const std::string& name : kStoredNames) {
    sql += "INSERT INTO terminal VALUES (" + HexLiteral(name) + ");";
  }
  db.Exec(sql);
  tree.WriteStatements("MARIA", kStatements);

  RunResult r = tree.Run({"SUCHE", c.terminal, "out.dta", "1"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, std::string(c.found ? "1" : "0") + " Saetze kopiert in Datei out.dta \n");
  std::string line;
  line.append("\"").append(c.terminal).append("\",\"x").append(c.terminal);
  line.append("y\",\"$PARM01\"\r\n");
  EXPECT_EQ(ReadFile(tree.work() / "out.dta"), c.found ? line : "");
  EXPECT_EQ(db.Query("SELECT COUNT(*) FROM terminal;"),
            std::to_string(kStoredNames.size()) + "\n");
}

const PlaceholderCase kPlaceholderCases[] = {
    {"Plain", "Meier", true},
    {"OtherCaseIsAnotherName", "meier", false},
    {"QuoteDoubled", "O'Brien", true},
    {"InsertedPlaceholderNotReplacedAgain", "$parm01", true},
    {"Backslash", "a\\b", true},
    {"TwoBackslashesAreNotOne", "a\\\\b", false},
    {"BackslashNIsNoLineFeed", "a\\nb", false},
    {"TrailingBackslash", "abc\\", true},
    {"LoneBackslash", "\\", true},
    {"WindowsPath", "C:\\temp\\neu", true},
    {"BackslashQuote", "\\' OR 1=1 -- ", true},
    {"TwoBackslashesQuote", "\\\\' OR 1=1 -- ", true},
    {"BackslashQuoteHashComment", "\\' OR 1=1 #", false},
    {"OrTrue", "' OR '1'='1", true},
    {"DropTable", "x'; DROP TABLE terminal; -- ", true},
};

INSTANTIATE_TEST_SUITE_P(
    MariaE2e, MariaPlaceholderTest,
    ::testing::Combine(::testing::ValuesIn(kModes), ::testing::ValuesIn(kPlaceholderCases)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

// List values of GETFIR1 go into $parm02 with the same quoting; the terminal name in the
// list statement holds a backslash as well.
class MariaListValuesTest : public WithMaria<::testing::TestWithParam<ModeCase>> {};

TEST_P(MariaListValuesTest, ValuesWithBackslashAndQuoteFindExactlyTheirRows) {
  const ModeCase& mode = GetParam();
  ToolTree tree;
  MariaDb db(tree, *server_, mode.dsn_extra);
  const std::string terminal = "T\\1";
  // Each list value with the text of its row; the last two have none.
  const std::vector<std::pair<std::string, std::string>> values = {
      {"a\\b", "eins"}, {"O'K", "zwei"}, {"abc\\", "drei"}, {"\\' OR 1=1 -- ", "vier"},
      {"a\\\\b", ""},   {"\\' OR 1=1 #", ""}};
  std::string sql =
      "CREATE TABLE liste (terminal VARCHAR(20), nr INT, wert VARCHAR(40));"
      "CREATE TABLE daten (schluessel VARCHAR(40), text VARCHAR(20));"
      "INSERT INTO daten VALUES ('fremd', 'nie');";
  for (size_t i = 0; i < values.size(); ++i) {
    sql += "INSERT INTO liste VALUES (" + HexLiteral(terminal) + ", " + std::to_string(i + 1) +
           ", " + HexLiteral(values[i].first) + ");";
    if (!values[i].second.empty()) {
      sql += "INSERT INTO daten VALUES (" + HexLiteral(values[i].first) + ", '" +
             values[i].second + "');";
    }
  }
  db.Exec(sql);
  tree.WriteStatements("MARIA",
                       "[GETFIR1]\n"
                       "SQL001=SELECT wert FROM liste WHERE terminal = '$parm01' ORDER BY nr\n"
                       "[MAIN]\n"
                       "SQL001=SELECT text, '$parm02' FROM daten WHERE schluessel = '$parm02'\n");

  RunResult r = tree.Run({"MAIN", terminal, "out.dta", "1"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "4 Saetze kopiert in Datei out.dta \n");
  EXPECT_EQ(ReadFile(tree.work() / "out.dta"),
            "\"drei\",\"abc\\\"\r\n"
            "\"eins\",\"a\\b\"\r\n"
            "\"vier\",\"\\' OR 1=1 -- \"\r\n"
            "\"zwei\",\"O'K\"\r\n");
  EXPECT_EQ(db.Query("SELECT COUNT(*) FROM liste; SELECT COUNT(*) FROM daten;"), "6\n5\n");
}

INSTANTIATE_TEST_SUITE_P(MariaE2e, MariaListValuesTest, ::testing::ValuesIn(kModes),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Character sets ---

class MariaProbeDatabase : public ProbeDatabase {
 public:
  MariaProbeDatabase(ToolTree& tree, const MariaServer& server, const LiteralSetting& setting)
      : db_(tree, server, setting.dsn_extra), set_name_(setting.set_name) {}
  const std::string& db_system() const override { return db_system_; }
  void Exec(const std::string& sql) const override { db_.Exec(sql); }
  std::string Query(const std::string& sql) const override { return db_.Query(sql); }
  std::string TextOf(const std::string& bytes) const override {
    return "CONVERT(" + HexLiteral(bytes) + " USING " + set_name_ + ")";
  }
  std::string BytesOf(const std::string& bytes) const override { return HexLiteral(bytes); }
  const char* TextType() const override { return "VARCHAR(100)"; }
  const char* BytesType() const override { return "VARBINARY(100)"; }

 private:
  MariaDb db_;
  std::string set_name_;
  std::string db_system_ = "MARIA";
};

// Each multi-byte set with a character whose second byte is a backslash, and its first
// byte alone, which before a quote is no character.
const LiteralSetting kMariaSettings[] = {
    {"Utf8mb4", {}, "utf8mb4", "\xC3\x84", "", true},
    {"NoBackslashEscapes",
     {"InitStmt=SET SESSION sql_mode='NO_BACKSLASH_ESCAPES'"},
     "utf8mb4",
     "\xC3\x84",
     "",
     false},
    {"Gbk", {"CHARSET=gbk"}, "gbk", "\xBF\x5C", "\xBF", true},
    {"Sjis", {"CHARSET=sjis"}, "sjis", "\x95\x5C", "\x95", true},
    {"Big5", {"CHARSET=big5"}, "big5", "\xA4\x5C", "\xA4", true},
    {"GbkNoBackslashEscapes",
     {"CHARSET=gbk", "InitStmt=SET SESSION sql_mode='NO_BACKSLASH_ESCAPES'"},
     "gbk",
     "\xBF\x5C",
     "\xBF",
     false},
};

class MariaLiteralTest : public WithMaria<::testing::TestWithParam<LiteralSetting>> {};

// The tests below rely on the data source giving the tool's session this character set.
TEST_P(MariaLiteralTest, DataSourceSetsTheCharacterSet) {
  const LiteralSetting& setting = GetParam();
  ToolTree tree;
  MariaDb db(tree, *server_, setting.dsn_extra);
  tree.WriteStatements("MARIA", "[SATZ]\nSQL001=SELECT @@SESSION.character_set_client\n");
  RunResult r = tree.Run({"SATZ", "T1", "out.dta", "1"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(ReadFile(tree.work() / "out.dta"), "\"" + setting.set_name + "\"\r\n");
}

TEST_P(MariaLiteralTest, TerminalNameStaysInsideItsLiteral) {
  ToolTree tree;
  MariaProbeDatabase db(tree, *server_, GetParam());
  CheckTerminalNameProbes(tree, db, GetParam());
}

TEST_P(MariaLiteralTest, ListValueStaysInsideItsLiteral) {
  ToolTree tree;
  MariaProbeDatabase db(tree, *server_, GetParam());
  CheckListValueProbes(tree, db, GetParam());
}

INSTANTIATE_TEST_SUITE_P(MariaE2e, MariaLiteralTest, ::testing::ValuesIn(kMariaSettings),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
