// Dates and timestamps keep their four-digit year under every locale, in the locale's own
// order, separators and digits: the C locale's short date %m/%d/%y (and so cron's, where no
// locale is set) would write 0001-01-01, 1901-01-01 and 2001-01-01 alike as 01/01/01, and
// fa_IR's %Oy/%Om/%Od as ۰۱/۰۱/۰۱.

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "harness.h"

namespace {

// MariaDB's TIMESTAMP ends in 2038: its DATETIME takes the place.
std::string Rows(const char* timestamp_type) {
  // Each row holds one day as a date and as a timestamp. The years 0001, 0999, 1901 and 2001
  // differ only beyond their last two digits, and 2038-01-19 03:14:07 is the last second a signed
  // 32-bit Unix time holds.
  return std::string("CREATE TABLE y (n INTEGER, d DATE, t ") + timestamp_type +
         ");"
         "INSERT INTO y VALUES"
         " (1, '0001-02-03', '0001-02-03 04:05:06'),"
         " (2, '0999-12-31', '0999-12-31 23:59:59'),"
         " (3, '1901-01-01', '1901-01-01 00:00:00'),"
         " (4, '2001-01-01', '2001-01-01 00:00:01'),"
         " (5, '2038-01-19', '2038-01-19 03:14:07'),"
         " (6, '9999-12-31', '9999-12-31 23:59:59');";
}

// Every field is quoted and every record ends in CRLF. Row 3's midnight timestamp is written as
// its date alone.
const std::string kUs =
    "\"1\",\"02/03/0001\",\"02/03/0001 04:05:06\"\r\n"
    "\"2\",\"12/31/0999\",\"12/31/0999 23:59:59\"\r\n"
    "\"3\",\"01/01/1901\",\"01/01/1901\"\r\n"
    "\"4\",\"01/01/2001\",\"01/01/2001 00:00:01\"\r\n"
    "\"5\",\"01/19/2038\",\"01/19/2038 03:14:07\"\r\n"
    "\"6\",\"12/31/9999\",\"12/31/9999 23:59:59\"\r\n";
// The day comes before the month, so 0001-02-03 becomes 03/02/0001. kDutch and kGerman keep this
// order and change only the separator.
const std::string kBritish =
    "\"1\",\"03/02/0001\",\"03/02/0001 04:05:06\"\r\n"
    "\"2\",\"31/12/0999\",\"31/12/0999 23:59:59\"\r\n"
    "\"3\",\"01/01/1901\",\"01/01/1901\"\r\n"
    "\"4\",\"01/01/2001\",\"01/01/2001 00:00:01\"\r\n"
    "\"5\",\"19/01/2038\",\"19/01/2038 03:14:07\"\r\n"
    "\"6\",\"31/12/9999\",\"31/12/9999 23:59:59\"\r\n";
const std::string kDutch =
    "\"1\",\"03-02-0001\",\"03-02-0001 04:05:06\"\r\n"
    "\"2\",\"31-12-0999\",\"31-12-0999 23:59:59\"\r\n"
    "\"3\",\"01-01-1901\",\"01-01-1901\"\r\n"
    "\"4\",\"01-01-2001\",\"01-01-2001 00:00:01\"\r\n"
    "\"5\",\"19-01-2038\",\"19-01-2038 03:14:07\"\r\n"
    "\"6\",\"31-12-9999\",\"31-12-9999 23:59:59\"\r\n";
const std::string kGerman =
    "\"1\",\"03.02.0001\",\"03.02.0001 04:05:06\"\r\n"
    "\"2\",\"31.12.0999\",\"31.12.0999 23:59:59\"\r\n"
    "\"3\",\"01.01.1901\",\"01.01.1901\"\r\n"
    "\"4\",\"01.01.2001\",\"01.01.2001 00:00:01\"\r\n"
    "\"5\",\"19.01.2038\",\"19.01.2038 03:14:07\"\r\n"
    "\"6\",\"31.12.9999\",\"31.12.9999 23:59:59\"\r\n";

// fa_IR and az_IR write their short date %Oy/%Om/%Od and their time %OH:%OM:%OS in Persian
// digits: the year has four of them too.
std::string PersianDigits(const std::string& text) {
  std::string persian;
  // Each ASCII digit becomes the two bytes of its Persian digit, so '3' gives 0xDB 0xB3. Slashes,
  // colons and blanks are kept.
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      persian += "\xDB";  // U+06F0 to U+06F9: 0xDB 0xB0 to 0xDB 0xB9 in UTF-8
      persian.push_back(static_cast<char>(0xB0 + (c - '0')));
    } else {
      persian.push_back(c);
    }
  }
  return persian;
}
// The table is built at start-up in year/month/day order. The record numbers stay in ASCII digits
// because only the two date fields pass through PersianDigits.
const std::string kPersian = [] {
  const char* const dates[][2] = {
      {"0001/02/03", "0001/02/03 04:05:06"}, {"0999/12/31", "0999/12/31 23:59:59"},
      {"1901/01/01", "1901/01/01"},          {"2001/01/01", "2001/01/01 00:00:01"},
      {"2038/01/19", "2038/01/19 03:14:07"}, {"9999/12/31", "9999/12/31 23:59:59"}};
  std::string file;
  for (int n = 0; n < 6; ++n) {
    file += "\"" + std::to_string(n + 1) + "\",\"" + PersianDigits(dates[n][0]) + "\",\"" +
            PersianDigits(dates[n][1]) + "\"\r\n";
  }
  return file;
}();

// One locale setting for a run and the bytes the run's download file must hold. Locales that write
// the same format share one table through `file`.
struct LocaleCase {
  const char* name;
  std::map<std::string, std::string> env;
  // LC_ALL is removed wherever LANG or LC_TIME must decide, because a set LC_ALL overrides both.
  std::vector<std::string> unset_env;
  const std::string* file;
};

// DutchTimeOnly sets only LC_TIME and leaves LANG at C, so its Dutch dates show that LC_TIME alone
// picks the format. GermanLatin1 must give the same bytes as GermanUtf8.
const LocaleCase kLocales[] = {
    {"C", {{"LC_ALL", "C"}}, {}, &kUs},
    {"Posix", {{"LC_ALL", "POSIX"}}, {}, &kUs},
    // As under cron: no LANG and no LC_* variable at all.
    {"NoLocaleSet", {}, {"LC_ALL"}, &kUs},
    {"British", {{"LC_ALL", "en_GB.UTF-8"}}, {}, &kBritish},
    {"Dutch", {{"LC_ALL", "nl_NL.UTF-8"}}, {}, &kDutch},
    {"DutchTimeOnly", {{"LANG", "C"}, {"LC_TIME", "nl_NL.UTF-8"}}, {"LC_ALL"}, &kDutch},
    {"GermanUtf8", {{"LC_ALL", "de_DE.UTF-8"}}, {}, &kGerman},
    {"GermanLatin1", {{"LC_ALL", "de_DE"}}, {}, &kGerman},
    {"Persian", {{"LC_ALL", "fa_IR.UTF-8"}}, {}, &kPersian},
    {"AzerbaijaniIran", {{"LC_ALL", "az_IR.UTF-8"}}, {}, &kPersian},
};

// Lets googletest print a case by its name in failure messages.
void PrintTo(const LocaleCase& c, std::ostream* os) { *os << c.name; }

enum class Engine { kSqlite, kPostgres, kMaria };

const char* Name(Engine engine) {
  switch (engine) {
    case Engine::kSqlite: return "Sqlite";
    case Engine::kPostgres: return "Postgres";
    case Engine::kMaria: return "Maria";
  }
  return "";
}

void PrintTo(Engine engine, std::ostream* os) { *os << Name(engine); }

// The table of the years in a database of its own, reached through the data source "DB".
class YearsDb {
 public:
  // SQLite and PostgreSQL get the table through EngineDb with a TIMESTAMP column. MariaDB needs a
  // server passed in and gets a database of its own, along with the data source "DB" and a login.
  YearsDb(ToolTree& tree, Engine engine, std::optional<MariaServer> maria) : tree_(tree) {
    if (engine != Engine::kMaria) {
      db_.emplace(tree, engine == Engine::kSqlite ? EngineDb::kSqlite : EngineDb::kPostgres);
      db_->Exec(Rows("TIMESTAMP"));
      db_system_ = db_->db_system();
      return;
    }
    maria_ = maria;
    // The process id in the name keeps test processes on one server from sharing or dropping each
    // other's database.
    maria_->database = "quarnel_" + std::to_string(getpid()) + "_years";
    // CREATE DATABASE runs through the parameter, whose database field still holds the server's
    // own name. The table is made through maria_, which names the new database.
    if (maria->Exec("CREATE DATABASE " + maria_->database + ";") != 0 ||
        maria_->Exec(Rows("DATETIME")) != 0) {
      throw std::runtime_error("cannot create the table on MariaDB");
    }
    maria_->AddDataSource(tree, "DB");
    tree.WriteLogin("MARIA", "DB", maria_->user, maria_->password);
    db_system_ = "MARIA";
  }
  ~YearsDb() {
    if (maria_) maria_->Exec("DROP DATABASE " + maria_->database + ";");
  }
  // Copies are barred because each copy's destructor would drop the same database.
  YearsDb(const YearsDb&) = delete;
  YearsDb& operator=(const YearsDb&) = delete;

  void WriteStatements(const std::string& content) { tree_.WriteStatements(db_system_, content); }

 private:
  // The tree must outlive this object. In the test, tree is declared before db, so db is destroyed
  // first.
  ToolTree& tree_;
  std::optional<EngineDb> db_;
  std::optional<MariaServer> maria_;
  std::string db_system_;
};

class CalendarYearsTest : public ::testing::TestWithParam<std::tuple<Engine, LocaleCase>> {};

TEST_P(CalendarYearsTest, FourDigitYearsInTheLocalesOrder) {
  const auto& [engine, locale] = GetParam();
  std::optional<MariaServer> maria;
  // FindMariaServer is called only for the MariaDB engine; the other engines leave maria empty.
  if (engine == Engine::kMaria && !(maria = FindMariaServer())) {
    GTEST_SKIP() << "the MariaDB server of the test run is not there";
  }
  ToolTree tree;
  YearsDb db(tree, engine, maria);
  db.WriteStatements("[JAHRE]\nSQL001=SELECT n, d, t FROM y\n");
  RunOptions options;
  options.env = locale.env;
  options.unset_env = locale.unset_env;
  // Flag 1 writes out.dta anew, so the file holds exactly the six records compared below. The
  // locale reaches the tool only through options.
  RunResult r = tree.Run({"JAHRE", "T1", "out.dta", "1"}, options);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "6 Saetze kopiert in Datei out.dta \n");
  EXPECT_EQ(r.err, "");
  // Every byte is compared, quotes and CRLF included.
  EXPECT_EQ(ReadFile(tree.work() / "out.dta"), *locale.file);
}

INSTANTIATE_TEST_SUITE_P(CalendarYearsE2e, CalendarYearsTest,
                         ::testing::Combine(::testing::Values(Engine::kSqlite, Engine::kPostgres,
                                                              Engine::kMaria),
                                            ::testing::ValuesIn(kLocales)),
                         [](const ::testing::TestParamInfo<std::tuple<Engine, LocaleCase>>& info) {
                           // The name joins engine and locale, as in SqlitePersian, which gives 3
                           // × 10 = 30 tests. googletest accepts only letters, digits and
                           // underscores in these names.
                           return std::string(Name(std::get<0>(info.param))) +
                                  std::get<1>(info.param).name;
                         });

}  // namespace
