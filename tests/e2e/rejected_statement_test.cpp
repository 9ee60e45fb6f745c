// A statement that the database refused at its open ends the process with exit code 8 after
// the count message, wherever it ran: a list statement or the main statement. Everything
// printed stays as it is, the run goes on, and a failure to write the download file still
// ends with 6. A statement without a result set, such as an INSERT, is no refusal.

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "harness.h"

namespace {

// The two messages of a statement that fails at open, with the driver's text masked.
std::string OpenFailure(const std::string& statement, const std::string& reason = "<Treiber>") {
  return "Exception bei Datenbank Open\n" + statement + "\r\n" + reason +
         "\n\nException bei Datenbank FindFirst\n" + statement +
         "\r\nQry1: Operation bei geschlossener Datenmenge nicht ausführbar\n\n";
}
std::string NoResultSet(const std::string& statement) {
  return OpenFailure(statement, "Fehler beim Erstellen des Cursor-Handle");
}

const char* const kTables =
    "CREATE TABLE gut (nr INTEGER, wert TEXT);"
    "INSERT INTO gut VALUES (1, 'eins'), (2, 'zwei');"
    "CREATE TABLE spur (x TEXT);";
const std::string kOld = "\"alt\"\r\n";
const std::string kRows = "\"eins\"\r\n\"zwei\"\r\n";
const std::string kRejectedList = "[GETFIR1]\nSQL001=SELECT wert FROM fehlt\n";
const std::string kInsertingList = "[GETFIR1]\nSQL001=INSERT INTO spur VALUES ('$parm01')\n";
const std::string kSelectMain = "[EXPORT]\nSQL001=SELECT wert FROM gut\n";
const std::string kInsertMain = "[EXPORT]\nSQL001=INSERT INTO spur VALUES ('$parm01')\n";

struct ExitCase {
  const char* name;
  std::string statements;
  const char* target;
  int exit_code;
  std::string out;   // with the driver's texts masked
  std::string file;  // the target afterwards, which held kOld before the run
  const char* spur;  // rows that the data-changing statements left in table spur
};

void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

const ExitCase kCases[] = {
    {"MainStatementRejected", "[EXPORT]\nSQL001=SELECT wert FROM fehlt\n", "out.dta", 8,
     OpenFailure(" SELECT wert FROM fehlt ") + "0 Saetze kopiert in Datei out.dta \n", kOld, "0"},
    {"ListStatementRejected", kRejectedList + kSelectMain, "out.dta", 8,
     OpenFailure(" SELECT wert FROM fehlt ") + "2 Saetze kopiert in Datei out.dta \n", kRows, "0"},
    {"ListStatementInserts", kInsertingList + kSelectMain, "out.dta", 0,
     NoResultSet(" INSERT INTO spur VALUES ('T1') ") + "2 Saetze kopiert in Datei out.dta \n",
     kRows, "1"},
    {"MainStatementInserts", kInsertMain, "out.dta", 0,
     NoResultSet(" INSERT INTO spur VALUES ('T1') ") + "0 Saetze kopiert in Datei out.dta \n", kOld,
     "1"},
    {"RejectedListThenInsertingMain", kRejectedList + kInsertMain, "out.dta", 8,
     OpenFailure(" SELECT wert FROM fehlt ") + NoResultSet(" INSERT INTO spur VALUES ('T1') ") +
         "0 Saetze kopiert in Datei out.dta \n",
     kOld, "1"},
    {"RejectedAndTargetNotWritable", kRejectedList + kSelectMain, "fehlt/out.dta", 6,
     OpenFailure(" SELECT wert FROM fehlt ") +
         "Datei konnte nicht erstellt werden:\nfehlt/out.dta\n",
     kOld, "0"},
};

class RejectedStatementExitTest
    : public ::testing::TestWithParam<std::tuple<EngineDb::Engine, ExitCase>> {};

TEST_P(RejectedStatementExitTest, ExitCodeTellsWhetherTheDatabaseRefusedAStatement) {
  const auto& [engine, c] = GetParam();
  ToolTree tree;
  EngineDb db(tree, engine);
  db.Exec(kTables);
  db.WriteStatements(c.statements);
  WriteFile(tree.work() / "out.dta", kOld);

  RunResult r = tree.Run({"EXPORT", "T1", c.target, "1"});
  EXPECT_EQ(r.exit_code, c.exit_code);
  EXPECT_EQ(MaskDriverText(r.out), c.out);
  // A run that ends with 8 tells its first refusal; one whose download file failed, that.
  if (c.exit_code == 8) {
    EXPECT_TRUE(r.err.starts_with("QUARNELSTROBEX.EXE: Datenbank Open, Datenquelle DB: SQLSTATE "))
        << r.err;
    EXPECT_TRUE(r.err.ends_with("; Anweisung berichtigen\n")) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  } else {
    EXPECT_EQ(r.err, c.exit_code != 6 ? ""
                                      : "QUARNELSTROBEX.EXE: Zieldatei " +
                                            fs::canonical(tree.work()).string() +
                                            "/fehlt/out.dta: Verzeichnis " +
                                            fs::canonical(tree.work()).string() + "/fehlt: " +
                                            SystemReason(ENOENT) + " (open)\n");
  }
  EXPECT_EQ(ReadFile(tree.work() / "out.dta"), c.file);
  EXPECT_EQ(db.Query("SELECT count(*) FROM spur;"), std::string(c.spur) + "\n");
}

INSTANTIATE_TEST_SUITE_P(RejectedStatementE2e, RejectedStatementExitTest,
                         ::testing::Combine(::testing::Values(EngineDb::kSqlite,
                                                              EngineDb::kPostgres),
                                            ::testing::ValuesIn(kCases)),
                         [](const auto& info) {
                           return std::string(EngineName(std::get<0>(info.param))) +
                                  std::get<1>(info.param).name;
                         });

}  // namespace
