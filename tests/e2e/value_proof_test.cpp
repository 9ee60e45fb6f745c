// Every column type that each engine offers, compared value by value with the database itself.
// The expected text of a cell is the database's own text of the value (its client's text, or a
// cast to text), put into the download file's form by the small rules of this file, never by
// the tool's code. The table has 67 rows: three full rowsets of 20 and a partial one, with
// NULLs in the first, a middle and the last row of a rowset and in the last row of the result.
// Each column is exported alone (numbers, dates and logical values then come in rowsets) and
// beside a long text (row by row), and all columns together. The same statements run under
// valgrind's memcheck, which sees what the uninstrumented drivers write into the tool's memory.

#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "stored_values.h"

namespace {

constexpr EngineDb::Engine kSqlite = EngineDb::kSqlite;
constexpr EngineDb::Engine kPostgres = EngineDb::kPostgres;
constexpr EngineDb::Engine kMariaDb = EngineDb::kMariaDb;

constexpr int kRows = 67;

// NULL in every column but the id: the first, a middle and the last row of the second rowset
// of 20, and the last row of the result.
bool IsNullRow(int id) { return id == 21 || id == 31 || id == 40 || id == kRows; }

// How the database's text of a value becomes the field text, under de_DE.UTF-8.
enum class Form {
  kAsIs,           // texts, raw bytes, whole numbers, and the texts of the other types
  kNumber,         // floating point and exact decimals: 15 significant digits, ','
  kSingle,         // single precision: the shortest digits of the same value, then kNumber
  kLogical,        // true/t/1 and false/f/0
  kDate,           // YYYY-MM-DD as DD.MM.YYYY
  kTime,           // hh:mm:ss without its fraction
  kTimestamp,      // the date, then the time unless it is midnight
  kPgBytes,        // PostgreSQL's text of bytea: \x and hexadecimal digits
  kStored,         // SQLite: in the form of the value's own storage class
  kStoredLogical,  // SQLite, a BOOLEAN column: numbers as logical values
  kStoredDate,     // SQLite, a DATE column: date texts as dates
  kStoredTimestamp,
};

// The declared type of a SQLite column without one, which therefore has no affinity.
const std::string kUntyped = "(untyped)";

struct ColumnCase {
  ColumnCase(std::string name, std::string type, std::vector<std::string> values, Form form,
             bool bounded = false, std::string select = "", std::string db_text = "")
      : name(std::move(name)),
        type(std::move(type)),
        values(std::move(values)),
        form(form),
        bounded(bounded),
        select(std::move(select)),
        db_text(std::move(db_text)) {}

  std::string name;
  std::string type;                 // declared type; empty for an expression
  std::vector<std::string> values;  // SQL expressions; row i takes values[(i - 1) % size]
  Form form;
  bool bounded;         // a number, date or logical value: no long texts
  std::string select;   // what the statement selects; the column when empty
  std::string db_text;  // the database's text of it ("%s"); the engine's default
};

struct Cell {
  bool null = true;
  std::string stored_class;  // SQLite's typeof()
  std::string text;          // the database's text of the value
};

// --- The rules -----------------------------------------------------------------------------

std::string WithComma(std::string text) {
  for (char& c : text) {
    if (c == '.') c = ',';
  }
  return text;
}

std::string Number(const std::string& text) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.15g", std::strtod(text.c_str(), nullptr));
  return WithComma(buffer);
}

std::string Single(const std::string& text) {
  const float value = std::strtof(text.c_str(), nullptr);
  char buffer[64];
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(value));
    if (std::strtof(buffer, nullptr) == value) break;
  }
  return Number(buffer);
}

std::string Logical(const std::string& text) {
  if (text == "t" || text == "true" || text == "1") return "Wahr";
  if (text == "f" || text == "false" || text == "0") return "Falsch";
  return "?" + text;
}

bool Digits(const std::string& text, size_t at, size_t count, int& value) {
  if (at + count > text.size()) return false;
  const auto [end, error] = std::from_chars(text.data() + at, text.data() + at + count, value);
  return error == std::errc() && end == text.data() + at + count;
}

// "YYYY-MM-DD" at the start of `text`, a real day of the years 1 to 9999.
bool DateAt(const std::string& text, int& year, int& month, int& day) {
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (!Digits(text, 0, 4, year) || text.size() < 10 || text[4] != '-' || text[7] != '-' ||
      !Digits(text, 5, 2, month) || !Digits(text, 8, 2, day)) {
    return false;
  }
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return false;
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return !(month == 2 && day == 29 && !leap);
}

// "hh:mm:ss" at `at`, hours 0 to 23, followed by a fraction, a zone or nothing.
bool TimeAt(const std::string& text, size_t at, std::string& time) {
  int hour = 0, minute = 0, second = 0;
  if (!Digits(text, at, 2, hour) || text.size() < at + 8 || text[at + 2] != ':' ||
      text[at + 5] != ':' || !Digits(text, at + 3, 2, minute) || !Digits(text, at + 6, 2, second) ||
      hour > 23 || minute > 59 || second > 59) {
    return false;
  }
  const size_t rest = at + 8;
  if (rest < text.size() && text[rest] != '.' && text[rest] != '+' && text[rest] != '-') {
    return false;
  }
  time = text.substr(at, 8);
  return true;
}

std::string GermanDate(int year, int month, int day) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d.%02d.%04d", day, month, year);
  return buffer;
}

std::string Date(const std::string& text) {
  int year = 0, month = 0, day = 0;
  if (text.size() != 10 || !DateAt(text, year, month, day)) return text;
  return GermanDate(year, month, day);
}

std::string Time(const std::string& text) {
  std::string time;
  return TimeAt(text, 0, time) ? time : text;
}

std::string Timestamp(const std::string& text) {
  int year = 0, month = 0, day = 0;
  if (!DateAt(text, year, month, day)) return text;
  if (text.size() == 10) return GermanDate(year, month, day);
  std::string time;
  if (text[10] != ' ' || !TimeAt(text, 11, time)) return text;
  return GermanDate(year, month, day) + (time == "00:00:00" ? "" : " " + time);
}

std::string Expected(Form form, const Cell& cell) {
  if (cell.null) return "";
  const std::string& text = cell.text;
  switch (form) {
    case Form::kAsIs: return text;
    case Form::kNumber: return Number(text);
    case Form::kSingle: return Single(text);
    case Form::kLogical: return Logical(text);
    case Form::kDate: return Date(text);
    case Form::kTime: return Time(text);
    case Form::kTimestamp: return Timestamp(text);
    case Form::kPgBytes: return Unhex(text.substr(2));
    default: break;
  }
  // SQLite: the value's class decides, the column's declared type only for dates and
  // logical values.
  const std::string& stored = cell.stored_class;
  if (stored == "integer" || stored == "real") {
    if (form == Form::kStoredLogical)
      return std::strtod(text.c_str(), nullptr) != 0 ? "Wahr" : "Falsch";
    return stored == "real" ? Number(text) : text;
  }
  if (stored == "text" && form == Form::kStoredDate) return Date(text);
  if (stored == "text" && form == Form::kStoredTimestamp) return Timestamp(text);
  return text;
}

// --- The columns of each engine ------------------------------------------------------------

std::string Repeated(const std::string& piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

// A text with every byte that a line of the file must keep as it is.
const std::string kEdgeText = "Anf\"uehrung, Komma; CR\r LF\n Tab\t \xC3\xA4\xE2\x82\xAC Ende";

std::vector<ColumnCase> PostgresColumns() {
  const auto text = [](const std::string& t) { return TextLiteral(kPostgres, t); };
  const auto bytes = [](const std::string& b) { return BytesLiteral(kPostgres, b); };
  return {
      {"i2", "smallint", {"-32768", "32767", "0", "-1", "7"}, Form::kAsIs, true},
      {"i4", "integer", {"-2147483648", "2147483647", "0", "42"}, Form::kAsIs, true},
      {"i8",
       "bigint",
       {"-9223372036854775808", "9223372036854775807", "0", "-7"},
       Form::kAsIs,
       true},
      {"num",
       "numeric",
       {"0", "-1.5", "123456789012345678901234567890.123456789", "0.000000000000000000001",
        "25884.90", "'NaN'", "99999999999999.9", "-0.0001", "1e-5"},
       Form::kNumber},
      {"num2",
       "numeric(12,2)",
       {"0", "-9999999999.99", "9999999999.99", "0.01", "25884.9"},
       Form::kNumber},
      {"r4",
       "real",
       {"1.25", "0.1", "3.4028235e38", "-3.4028235e38", "1.17549435e-38", "1.4e-45", "'NaN'",
        "'Infinity'", "'-Infinity'", "'-0'", "16777216", "1.1"},
       Form::kSingle,
       true},
      {"r8",
       "double precision",
       {"0.1", "1e308", "-1.7976931348623157e308", "2.2250738585072014e-308", "5e-324",
        "0.30000000000000004", "'NaN'", "'Infinity'", "'-Infinity'", "'-0'", "123456789012345678",
        "1.5"},
       Form::kNumber,
       true},
      {"geld",
       "money",
       {"0", "12.5", "'-92233720368547758.08'", "'92233720368547758.07'", "'1234567.891'"},
       Form::kNumber,
       true,
       "",
       "(%s)::numeric::text"},
      {"b", "boolean", {"true", "false"}, Form::kLogical, true},
      {"t", "text", {"''", "'a'", text(LongText(3000, 11)), text(kEdgeText)}, Form::kAsIs},
      {"vc", "varchar(40)", {"''", "'x'", text(Repeated("\xC3\xA4", 40))}, Form::kAsIs},
      {"ch", "char(5)", {"'a'", "'abcde'", "''"}, Form::kAsIs},
      {"by",
       "bytea",
       {"''::bytea", bytes(std::string("\0\xFF\r\n\"", 5)), bytes(LongBytes(5000, 12))},
       Form::kPgBytes},
      {"d",
       "date",
       {"'0001-01-01'", "'9999-12-31'", "'2038-01-19'", "'2000-02-29'"},
       Form::kDate,
       true},
      {"tm",
       "time",
       {"'00:00:00'", "'23:59:59.999999'", "'12:34:56.5'", "'24:00:00'"},
       Form::kTime,
       true},
      {"ttz",
       "timetz",
       {"'12:00:00+05:30'", "'00:00:00-15:59'", "'23:59:59.999999+15:59'"},
       Form::kAsIs},
      {"ts",
       "timestamp",
       {"'0001-01-01 00:00:00'", "'9999-12-31 23:59:59.999999'", "'2020-02-29 12:00:00'",
        "'2020-01-01 00:00:00'"},
       Form::kTimestamp,
       true},
      {"tstz",
       "timestamptz",
       {"'2020-06-01 12:00:00.123456+02'", "'1970-01-01 00:00:00+00'", "'9999-12-30 00:00:00+00'"},
       Form::kTimestamp,
       true},
      {"iv",
       "interval",
       {"'1 day 02:00:00'", "'-178000000 years'", "'00:00:00.000001'", "'0'"},
       Form::kAsIs},
      {"u",
       "uuid",
       {"'00000000-0000-0000-0000-000000000000'", "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'"},
       Form::kAsIs},
      {"j", "json", {"'{}'", "'{\"a\": [1, 2.5, \"x\"]}'", "'null'"}, Form::kAsIs},
      {"jb", "jsonb", {"'{\"b\":1, \"a\":2}'", "'[]'"}, Form::kAsIs},
      {"ai", "integer[]", {"'{}'", "'{1,2,3}'", "'{NULL,-2147483648}'"}, Form::kAsIs},
      {"at", "text[]", {"'{}'", "ARRAY['a,b', 'c\"d', '']"}, Form::kAsIs},
      {"en", "laune", {"'traurig'", "'froh'"}, Form::kAsIs},
      {"dp", "preis", {"12.5", "-99999999.99", "0"}, Form::kNumber},
      {"dw", "wort", {"'x'", "''"}, Form::kAsIs},
      {"ip", "inet", {"'192.168.0.1'", "'::1/128'", "'10.0.0.0/8'"}, Form::kAsIs},
      {"bt", "bit(4)", {"B'1010'", "B'0000'"}, Form::kAsIs},
      {"vb", "bit varying(20)", {"B''", "B'1'", "B'10101010101010101010'"}, Form::kAsIs},
  };
}

std::vector<ColumnCase> MariaColumns() {
  const auto text = [](const std::string& t) { return TextLiteral(kMariaDb, t); };
  const auto bytes = [](const std::string& b) { return BytesLiteral(kMariaDb, b); };
  const std::vector<std::string> short_bytes = {"X''", bytes(std::string("\0\xFF\r\n\"", 5))};
  const auto with = [](std::vector<std::string> values, const std::string& more) {
    values.push_back(more);
    return values;
  };
  return {
      {"ti", "TINYINT", {"-128", "127", "0"}, Form::kAsIs, true},
      {"tiu", "TINYINT UNSIGNED", {"0", "255"}, Form::kAsIs, true},
      {"si", "SMALLINT", {"-32768", "32767"}, Form::kAsIs, true},
      {"siu", "SMALLINT UNSIGNED", {"0", "65535"}, Form::kAsIs, true},
      {"mi", "MEDIUMINT", {"-8388608", "8388607"}, Form::kAsIs, true},
      {"miu", "MEDIUMINT UNSIGNED", {"0", "16777215"}, Form::kAsIs, true},
      {"i", "INT", {"-2147483648", "2147483647", "0"}, Form::kAsIs, true},
      {"iu", "INT UNSIGNED", {"0", "4294967295"}, Form::kAsIs, true},
      {"bi", "BIGINT", {"-9223372036854775808", "9223372036854775807", "0"}, Form::kAsIs, true},
      {"biu", "BIGINT UNSIGNED", {"0", "18446744073709551615"}, Form::kAsIs, true},
      {"de",
       "DECIMAL(65,30)",
       {"0", "-99999999999999999999999999999999999.999999999999999999999999999999", "1.5",
        "0.000000000000000000000000000001"},
       Form::kNumber},
      {"de2", "DECIMAL(10,2)", {"0", "-99999999.99", "25884.9"}, Form::kNumber},
      {"fl",
       "FLOAT",
       {"1.25", "0.1", "3.4028234e38", "-3.4028234e38", "1.1754944e-38", "0", "16777216", "1.1",
        "-2.5"},
       Form::kSingle,
       true,
       "",
       "CAST(CAST(%s AS DOUBLE) AS CHAR)"},
      {"db",
       "DOUBLE",
       {"0.1", "1.7976931348623157e308", "-1.7976931348623157e308", "2.2250738585072014e-308",
        "0.30000000000000004", "123456789012345678", "1.5"},
       Form::kNumber,
       true},
      {"b1", "BIT(1)", {"b'0'", "b'1'"}, Form::kLogical, true, "", "CAST(%s + 0 AS CHAR)"},
      {"b12",
       "BIT(12)",
       {"b'000000000000'", "b'111111111111'", "b'000000001010'"},
       Form::kAsIs,
       false,
       "",
       "CAST(%s AS BINARY)"},
      {"yr", "YEAR", {"1901", "2155", "0", "2024"}, Form::kAsIs, true},
      {"dd",
       "DATE",
       {"'1000-01-01'", "'9999-12-31'", "'2038-01-19'", "'0000-00-00'"},
       Form::kDate,
       true},
      {"tm",
       "TIME(6)",
       {"'-838:59:59.000000'", "'838:59:59'", "'00:00:00'", "'12:34:56.789'", "'-00:00:01'"},
       Form::kTime,
       true},
      {"dt6",
       "DATETIME(6)",
       {"'1000-01-01 00:00:00.000000'", "'9999-12-31 23:59:59.999999'", "'2020-01-01 00:00:00'"},
       Form::kTimestamp,
       true},
      {"tsp",
       "TIMESTAMP NULL",
       {"'1970-01-01 00:00:01'", "'2038-01-19 03:14:07'"},
       Form::kTimestamp,
       true},
      {"ch", "CHAR(10)", {"''", "'a'", "'abcdefghij'"}, Form::kAsIs},
      {"vc", "VARCHAR(300)", {"''", "'x'", text(Repeated("\xC3\xA4", 300))}, Form::kAsIs},
      {"tt", "TINYTEXT", {"''", text(kEdgeText)}, Form::kAsIs},
      {"tx", "TEXT", {"'a'", text(LongText(3000, 13))}, Form::kAsIs},
      {"mt", "MEDIUMTEXT", {"''", text(LongText(300, 14))}, Form::kAsIs},
      {"lt", "LONGTEXT", {"'z'", text(LongText(5000, 15))}, Form::kAsIs},
      {"tb", "TINYBLOB", short_bytes, Form::kAsIs, false, "", "%s"},
      {"bl", "BLOB", with(short_bytes, bytes(LongBytes(3000, 16))), Form::kAsIs, false, "", "%s"},
      {"mb", "MEDIUMBLOB", with(short_bytes, bytes(LongBytes(300, 17))), Form::kAsIs, false, "",
       "%s"},
      {"lb", "LONGBLOB", with(short_bytes, bytes(LongBytes(5000, 18))), Form::kAsIs, false, "",
       "%s"},
      {"vbn", "VARBINARY(20)", with(short_bytes, bytes(LongBytes(20, 19))), Form::kAsIs, false, "",
       "%s"},
      {"bn", "BINARY(4)", {"X'00FF'", "X'41424344'"}, Form::kAsIs, false, "", "%s"},
      {"en", "ENUM('a','bb','')", {"'a'", "'bb'", "''"}, Form::kAsIs},
      {"st", "SET('x','y','z')", {"''", "'x,z'", "'x,y,z'"}, Form::kAsIs},
      {"js", "JSON", {"'{}'", "'{\"a\": [1, 2.5]}'"}, Form::kAsIs},
  };
}

std::vector<ColumnCase> SqliteColumns() {
  const auto text = [](const std::string& t) { return TextLiteral(kSqlite, t); };
  // Values of every storage class; a declared type turns some of them into another class
  // as they are stored, which the database's typeof() then tells.
  const std::vector<std::string> every = {"42",
                                          "-9223372036854775808",
                                          "9223372036854775807",
                                          "0",
                                          "1.5",
                                          "1e300",
                                          "0.0",
                                          "1.0 / 3",
                                          "-2.5",
                                          "100.0",
                                          "'abc'",
                                          "'12abc'",
                                          "''",
                                          "'1.5'",
                                          "'1.50'",
                                          text(LongText(1000, 20)),
                                          text(kEdgeText),
                                          "X'00FF22'",
                                          "X''"};
  // Where nothing turns a text into a number, a text that looks like one stays a text; so
  // does a text that looks like the driver's form of a blob.
  std::vector<std::string> any = every;
  any.push_back("'X''41'''");
  std::vector<std::string> dates = every;
  dates.insert(dates.end(), {"'2004-08-23'", "'0001-01-01'", "'9999-12-31'"});
  std::vector<std::string> timestamps = every;
  timestamps.insert(timestamps.end(),
                    {"'2004-08-23 12:34:56'", "'2004-08-23 00:00:00'", "'2004-08-23'"});
  return {
      {"i", "INTEGER", every, Form::kStored},
      {"r", "REAL", every, Form::kStored},
      {"n", "NUMERIC", every, Form::kStored},
      {"de", "DECIMAL(10,2)", every, Form::kStored},
      {"ubi", "UNSIGNED BIG INT", every, Form::kStored},
      {"t", "TEXT", every, Form::kStored},
      {"vc", "varchar(20)", every, Form::kStored},
      {"bl", "BLOB", any, Form::kStored},
      {"u", kUntyped, any, Form::kStored},
      {"d", "DATE", dates, Form::kStoredDate},
      {"ts", "TIMESTAMP", timestamps, Form::kStoredTimestamp},
      {"bo", "BOOLEAN", every, Form::kStoredLogical},
      // Expressions, aggregates and window functions: no declared type at all.
      {"x_mal", "", {}, Form::kStored, false, "r * 2"},
      {"x_plus", "", {}, Form::kStored, false, "i + 0"},
      {"x_real", "", {}, Form::kStored, false, "CAST(r AS REAL)"},
      // A text with a NUL in it, as a cast of a blob gives, ends there in the driver.
      {"x_text",
       "",
       {},
       Form::kStored,
       false,
       "CASE WHEN typeof(r) = 'blob' THEN NULL ELSE CAST(r AS TEXT) END"},
      // A text of the form of a floating-point number: "42.0" (of small numbers only, which
      // SQLite formats alike under valgrind, whose long double is a double).
      {"x_printf", "", {}, Form::kStored, false, "printf('%.1f', i % 100)"},
      {"x_max", "", {}, Form::kStored, false, "max(r) OVER ()"},
      {"x_sum", "", {}, Form::kStored, false, "sum(r) OVER (ORDER BY id)"},
      {"x_total", "", {}, Form::kStored, false, "total(i) OVER ()"},
      {"x_avg", "", {}, Form::kStored, false, "avg(i) OVER (ORDER BY id ROWS 2 PRECEDING)"},
      {"x_coalesce", "", {}, Form::kStored, false, "coalesce(u, bl)"},
      {"x_literal", "", {}, Form::kStored, false, "'1.5'"},
      {"x_blob", "", {}, Form::kStored, false, "zeroblob(3)"},
  };
}

struct ProofEngine {
  const char* name;
  EngineDb::Engine engine;
  std::vector<std::string> dsn_extra;
  const char* setup;  // types the columns use
  std::vector<ColumnCase> (*columns)();
};

void PrintTo(const ProofEngine& e, std::ostream* os) { *os << e.name; }

const char* LongTextType(EngineDb::Engine engine) {
  return engine == kMariaDb ? "LONGTEXT" : engine == kPostgres ? "text" : "TEXT";
}

std::string Select(const ColumnCase& c) { return c.select.empty() ? c.name : c.select; }

std::string Fill(const std::string& pattern, const std::string& value) {
  std::string out = pattern;
  const size_t at = out.find("%s");
  return out.replace(at, 2, value);
}

// What the database says of the selected value: 'N' for NULL, else 'V' and the hexadecimal
// digits of its text (SQLite: its class, ':' and the digits). PostgreSQL's text of a value is
// that of its type's output function, as its client shows it (concat), not the cast to text,
// which differs for inet and char(n).
std::string Mark(EngineDb::Engine engine, const ColumnCase& c) {
  std::string value = Select(c);
  value.insert(0, 1, '(').push_back(')');
  switch (engine) {
    case kSqlite:
      return "CASE WHEN " + value + " IS NULL THEN 'N' ELSE 'V' || typeof" + value +
             " || ':' || hex" + value + " END";
    case kPostgres:
      return "CASE WHEN " + value + " IS NULL THEN 'N' ELSE 'V' || encode(convert_to(" +
             Fill(c.db_text.empty() ? "concat(%s)" : c.db_text, value) + ", 'UTF8'), 'hex') END";
    case kMariaDb:
      return "IF(" + value + " IS NULL, 'N', CONCAT('V', HEX(" +
             Fill(c.db_text.empty() ? "CAST(%s AS CHAR)" : c.db_text, value) + ")))";
  }
  return "";
}

Cell ParseMark(const std::string& mark) {
  Cell cell;
  if (mark == "N") return cell;
  cell.null = false;
  std::string hex = mark.substr(1);
  const size_t colon = hex.find(':');
  if (colon != std::string::npos) {
    cell.stored_class = hex.substr(0, colon);
    hex = hex.substr(colon + 1);
  }
  cell.text = Unhex(hex);
  return cell;
}

// A statement of many pieces, one a line.
std::string Section(const std::string& name, const std::vector<std::string>& pieces) {
  std::string section = "[" + name + "]\n";
  char key[24];
  for (size_t i = 0; i < pieces.size(); ++i) {
    std::snprintf(key, sizeof key, "SQL%03zu", i + 1);
    section += std::string(key) + "=" + pieces[i] + "\n";
  }
  return section;
}

// Bytes shown with their control characters, shortened.
std::string Visible(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes.substr(0, 160)) {
    if (c >= 0x20 && c < 0x7F) {
      out.push_back(static_cast<char>(c));
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    }
  }
  return bytes.size() > 160 ? out + "..." : out;
}

// `file` holds the record of every row exactly once, in any order, and nothing else.
::testing::AssertionResult HoldsRecords(const std::string& file,
                                        const std::map<int, std::string>& records) {
  std::set<int> seen;
  for (size_t at = 0; at < file.size();) {
    const size_t close = file.find('"', at + 1);
    int id = 0;
    if (file[at] != '"' || close == std::string::npos ||
        std::from_chars(file.data() + at + 1, file.data() + close, id).ptr != file.data() + close) {
      return ::testing::AssertionFailure()
             << "no record at byte " << at << ": " << Visible(file.substr(at, 80));
    }
    const auto record = records.find(id);
    if (record == records.end() || !seen.insert(id).second) {
      return ::testing::AssertionFailure() << "row " << id << " unknown or twice";
    }
    if (file.compare(at, record->second.size(), record->second) != 0) {
      // From a little before the first byte that differs.
      size_t same = 0;
      while (at + same < file.size() && same < record->second.size() &&
             file[at + same] == record->second[same]) {
        ++same;
      }
      const size_t from = same > 40 ? same - 40 : 0;
      return ::testing::AssertionFailure()
             << "row " << id << ", from byte " << from << ":\n  expected "
             << Visible(record->second.substr(from)) << "\n  written  "
             << Visible(file.substr(at + from, record->second.size() - from));
    }
    at += record->second.size();
  }
  if (seen.size() != records.size()) {
    return ::testing::AssertionFailure() << seen.size() << " of " << records.size() << " rows";
  }
  return ::testing::AssertionSuccess();
}

class ValueProofTest : public ::testing::TestWithParam<ProofEngine> {
 protected:
  void SetUp() override {
    const ProofEngine& e = GetParam();
    if (e.engine == kMariaDb && !FindMariaServer()) {
      GTEST_SKIP() << "the MariaDB server of the test run is not there";
    }
    columns_ = e.columns();
    db_ = std::make_unique<EngineDb>(tree_, e.engine, e.dsn_extra);
    if (*e.setup != '\0') db_->Exec(e.setup);
    Fill();
    ReadWhatTheDatabaseHolds();
    WriteSections();
  }

  // The records of a statement that selects the id, `chosen` and, when asked, the long text.
  std::map<int, std::string> Records(const std::vector<size_t>& chosen, bool with_long) const {
    std::map<int, std::string> records;
    for (int id = 1; id <= kRows; ++id) {
      std::vector<std::string> fields = {std::to_string(id)};
      for (size_t i : chosen) fields.push_back(Expected(columns_[i].form, cells_.at(id)[i]));
      if (with_long) fields.push_back(long_texts_.at(id));
      std::string line;
      for (const std::string& field : fields)
        line.append(line.empty() ? "\"" : ",\"").append(field).append("\"");
      records[id] = Record(line);
    }
    return records;
  }

  ::testing::AssertionResult Exports(const std::string& section,
                                     const std::map<int, std::string>& records,
                                     const RunOptions& options) const {
    const RunResult r = tree_.Run({section, "T1", "out.dta", "1"}, options);
    if (r.exit_code != 0 || r.out != "67 Saetze kopiert in Datei out.dta \n") {
      return ::testing::AssertionFailure()
             << section << ": exit " << r.exit_code << " signal " << r.term_signal << "\n"
             << r.out << r.err.substr(0, 3000);
    }
    return HoldsRecords(ReadFile(tree_.work() / "out.dta"), records) << " (" << section << ")";
  }

  std::vector<size_t> All() const {
    std::vector<size_t> all;
    for (size_t i = 0; i < columns_.size(); ++i) all.push_back(i);
    return all;
  }
  std::vector<size_t> Bounded() const {
    std::vector<size_t> bounded;
    for (size_t i = 0; i < columns_.size(); ++i) {
      if (columns_[i].bounded) bounded.push_back(i);
    }
    return bounded;
  }

  RunOptions German() const {
    RunOptions options;
    options.env = {{"LC_ALL", "de_DE.UTF-8"}};
    return options;
  }

  ToolTree tree_;
  std::unique_ptr<EngineDb> db_;
  std::vector<ColumnCase> columns_;
  // cells_[id][column]: what the database holds.
  std::map<int, std::vector<Cell>> cells_;
  std::map<int, std::string> long_texts_;

 private:
  void Fill() {
    const EngineDb::Engine engine = GetParam().engine;
    std::string table = "CREATE TABLE proof (id INTEGER, lang " + std::string(LongTextType(engine));
    for (const ColumnCase& c : columns_) {
      if (!c.type.empty()) table += ", " + c.name + " " + (c.type == kUntyped ? "" : c.type);
    }
    std::string rows = table + ");\n";
    for (int id = 1; id <= kRows; ++id) {
      // Longer than the first buffer of a text, so that the row comes alone.
      long_texts_[id] = id == 40 ? "" : LongText(257 + (id * 53) % 900, id);
      std::string row = "INSERT INTO proof VALUES (" + std::to_string(id) + ", " +
                        (id == 40 ? std::string("NULL") : TextLiteral(engine, long_texts_[id]));
      for (const ColumnCase& c : columns_) {
        if (c.type.empty()) continue;
        row += ", " + (IsNullRow(id) ? std::string("NULL")
                                     : c.values[static_cast<size_t>(id - 1) % c.values.size()]);
      }
      rows += row + ");\n";
    }
    db_->Exec(rows);
  }

  void ReadWhatTheDatabaseHolds() {
    const EngineDb::Engine engine = GetParam().engine;
    std::string query = "SELECT id";
    for (const ColumnCase& c : columns_) query += ", " + Mark(engine, c);
    const std::string rows = db_->Query(query + " FROM proof ORDER BY id;");
    const char separator = engine == kMariaDb ? '\t' : '|';
    for (size_t at = 0; at < rows.size();) {
      const size_t end = rows.find('\n', at);
      std::vector<std::string> fields;
      for (size_t field = at; field <= end;) {
        const size_t stop = std::min(rows.find(separator, field), end);
        fields.push_back(rows.substr(field, stop - field));
        field = stop + 1;
      }
      ASSERT_EQ(fields.size(), columns_.size() + 1) << rows.substr(at, end - at);
      const int id = std::stoi(fields[0]);
      for (size_t i = 0; i < columns_.size(); ++i) cells_[id].push_back(ParseMark(fields[i + 1]));
      at = end + 1;
    }
    ASSERT_EQ(cells_.size(), static_cast<size_t>(kRows));
  }

  void WriteSections() {
    std::string file;
    const auto statement = [this](const std::vector<size_t>& chosen, bool with_long) {
      std::vector<std::string> pieces = {"SELECT id"};
      for (size_t i : chosen) pieces.push_back(", " + Select(columns_[i]));
      if (with_long) pieces.push_back(", lang");
      pieces.push_back("FROM proof");
      return pieces;
    };
    for (size_t i = 0; i < columns_.size(); ++i) {
      file += Section("ALLEIN_" + columns_[i].name, statement({i}, false));
      file += Section("LANG_" + columns_[i].name, statement({i}, true));
    }
    file += Section("ALLE", statement(All(), true));
    file += Section("FEST", statement(Bounded(), false));
    db_->WriteStatements(file);
  }
};

TEST_P(ValueProofTest, EveryValueAsTheDatabaseHoldsIt) {
  for (size_t i = 0; i < columns_.size(); ++i) {
    SCOPED_TRACE(columns_[i].name + " " + columns_[i].type + " " + columns_[i].select);
    EXPECT_TRUE(Exports("ALLEIN_" + columns_[i].name, Records({i}, false), German()));
    EXPECT_TRUE(Exports("LANG_" + columns_[i].name, Records({i}, true), German()));
  }
  EXPECT_TRUE(Exports("ALLE", Records(All(), true), German()));
  EXPECT_TRUE(Exports("FEST", Records(Bounded(), false), German()));
}

// valgrind's memcheck sees a write past a heap buffer by code that no sanitizer instrumented:
// the drivers'. Address errors only: the drivers' own reads of uninitialised memory are theirs.
TEST_P(ValueProofTest, NoDriverWritesOutsideTheToolsBuffers) {
#ifdef QUARNEL_SANITIZED
  GTEST_SKIP() << "valgrind does not run an executable built with AddressSanitizer";
#endif
  if (Shell("command -v valgrind >/dev/null") != 0) GTEST_SKIP() << "valgrind is not installed";
  std::string valgrind = ShellOutput("command -v valgrind");
  valgrind.erase(valgrind.find_last_not_of('\n') + 1);
  RunOptions options = German();
  options.runner = {valgrind, "--quiet", "--error-exitcode=97", "--undef-value-errors=no"};
  EXPECT_TRUE(Exports("ALLE", Records(All(), true), options));
  EXPECT_TRUE(Exports("FEST", Records(Bounded(), false), options));
}

INSTANTIATE_TEST_SUITE_P(
    ValueProofE2e, ValueProofTest,
    ::testing::Values(
        ProofEngine{"Sqlite", kSqlite, {}, "", SqliteColumns},
        ProofEngine{"PostgresAnsi",
                    kPostgres,
                    {"BoolsAsChar=0"},
                    "CREATE TYPE laune AS ENUM ('traurig', 'froh');"
                    "CREATE DOMAIN preis AS numeric(10,2); CREATE DOMAIN wort AS text;",
                    PostgresColumns},
        // The Unicode driver, reading the result through a cursor 7 rows at a time, so that
        // the driver's fetches and the tool's rowsets do not meet.
        ProofEngine{"PostgresUnicodeCursor",
                    kPostgres,
                    {"Driver=PostgreSQL Unicode", "BoolsAsChar=0", "UseDeclareFetch=1", "Fetch=7"},
                    "CREATE TYPE laune AS ENUM ('traurig', 'froh');"
                    "CREATE DOMAIN preis AS numeric(10,2); CREATE DOMAIN wort AS text;",
                    PostgresColumns},
        ProofEngine{"MariaDb", kMariaDb, {}, "", MariaColumns}),
    [](const ::testing::TestParamInfo<ProofEngine>& info) { return info.param.name; });

}  // namespace
