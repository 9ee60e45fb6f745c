// One whole run against SQLite: the export, the trace of every step in order, the empty
// target name, and a main section without a statement.

#include <gtest/gtest.h>

#include "harness.h"

namespace {

// The trace of every run up to the assembly of the list statement.
const std::string kStepsBeforeTheListStatement =
    "Parameter empfangen\n"
    "Str SetDbUsr\n"
    "  DbSys = 'SQLITE'\n"
    "  DbNam = 'DB'\n"
    "  DbUsr = 'leser'\n"
    "  DbPwd = '********'\n"
    "End SetDbUsr\n"
    "Str CheckParm\n"
    "End CheckParm\n"
    "Str GetIniValues\n";

const char* const kDatabase =
    "CREATE TABLE artikel (nr INTEGER, name TEXT, terminal TEXT);"
    "INSERT INTO artikel VALUES (2, 'Birne', 'T1'), (1, 'Apfel', 'T1'), (3, 'Zitrone', 'T2');";

const char* const kStatements =
    "[EXPORT]\n"
    "SQL001=SELECT name, nr\n"
    "SQL002=FROM artikel\n"
    "SQL003=WHERE terminal = '$parm01'\n";

class RunSequenceE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.WriteLogin("SQLITE", "DB", "leser", "geheim");
    tree_.AddSqlite("DB", kDatabase);
    tree_.WriteStatements("SQLITE", kStatements);
  }
  fs::path Target() const { return tree_.work() / "out.dta"; }

  ToolTree tree_;
};

TEST_F(RunSequenceE2eTest, ExportPrintsOnlyTheCountMessage) {
  RunResult r = tree_.Run({"EXPORT", "T1", "out.dta", "1"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "2 Saetze kopiert in Datei out.dta \n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadFile(Target()), "\"Apfel\",\"1\"\r\n\"Birne\",\"2\"\r\n");
}

TEST_F(RunSequenceE2eTest, TraceShowsEveryStepInOrder) {
  RunResult r = tree_.Run({"EXPORT", "T1", "out.dta", "1", "/d"});
  const std::string statement = " SELECT name, nr FROM artikel WHERE terminal = '$parm01' ";
  const std::string substituted = " SELECT name, nr FROM artikel WHERE terminal = 'T1' ";
  EXPECT_EQ(r.exit_code, 0);
  // Without a GETFIR1 section the list step stops after assembling it; GETFIR2 is not tried.
  EXPECT_EQ(r.out,
            kStepsBeforeTheListStatement +
            "  >>>>> SQL-Statemant <<<<<\n"
            "  ' '\n"
            "Str GetIniValues\n"
            "  >>>>> SQL-Statemant <<<<<\n"
            "  '" + statement + "'\n"
            "End GetIniValues\n"
            "Str ReadFirst\n"
            "  >>>>> Temp-SQL-Statemant <<<<<\n"
            "  '" + substituted + "'\n"
            "  Datenbank Close\n"
            "  Datenbank SQL-Clear\n"
            "  Datenbank AddSql\n"
            "  Datenbank Prepare\n"
            "  Datenbank Open\n"
            "  Datenbank FindFirst\n"
            "End ReadFirst\n"
            "Str ReadNext Schleife\n"
            "End ReadNext Schleife\n"
            "Str WriteFile\n"
            "End WriteFile\n"
            "2 Saetze kopiert in Datei out.dta \n");
  EXPECT_EQ(ReadFile(Target()), "\"Apfel\",\"1\"\r\n\"Birne\",\"2\"\r\n");
}

std::string ReadFirstTrace(const std::string& statement) {
  return "Str ReadFirst\n"
         "  >>>>> Temp-SQL-Statemant <<<<<\n"
         "  '" + statement + "'\n"
         "  Datenbank Close\n"
         "  Datenbank SQL-Clear\n"
         "  Datenbank AddSql\n"
         "  Datenbank Prepare\n"
         "  Datenbank Open\n";
}

// The list statement runs before the main section is read, without loop lines of its own;
// the main statement arrives with $parm02 already replaced, and a failed open is reported
// inside the trace of its ReadFirst, which still ends with its closing line; every line stays
// when the exit code reports the refusal.
TEST(RunSequenceTraceE2eTest, TraceOfListStatementAndFailingMainStatement) {
  ToolTree tree;
  tree.WriteLogin("SQLITE", "DB", "leser", "geheim");
  tree.AddSqlite("DB", kDatabase);
  tree.WriteStatements("SQLITE",
                       "[GETFIR1]\nSQL001=SELECT 'fehlt' || terminal FROM artikel\n"
                       "SQL002=WHERE terminal = '$parm01' AND nr = 1\n"
                       "[EXPORT]\nSQL001=SELECT name FROM $parm02\n");
  const std::string list = " SELECT 'fehlt' || terminal FROM artikel WHERE terminal = '$parm01' "
                           "AND nr = 1 ";
  const std::string list_run = " SELECT 'fehlt' || terminal FROM artikel WHERE terminal = 'T1' "
                               "AND nr = 1 ";
  const std::string main_run = " SELECT name FROM fehltT1 ";
  RunResult r = tree.Run({"EXPORT", "T1", "out.dta", "1", "/D"});
  EXPECT_EQ(r.exit_code, 8);
  EXPECT_EQ(MaskDriverText(r.out),
            kStepsBeforeTheListStatement +
            "  >>>>> SQL-Statemant <<<<<\n"
            "  '" + list + "'\n"
            "End GetIniValues\n" +
            ReadFirstTrace(list_run) +
            "  Datenbank FindFirst\n"
            "End ReadFirst\n"
            "Str GetIniValues\n"
            "  >>>>> SQL-Statemant <<<<<\n"
            "  ' SELECT name FROM $parm02 '\n"
            "End GetIniValues\n" +
            ReadFirstTrace(main_run) +
            "Exception bei Datenbank Open\n" + main_run + "\r\n<Treiber>\n\n"
            "  Datenbank FindFirst\n"
            "Exception bei Datenbank FindFirst\n" + main_run +
            "\r\nQry1: Operation bei geschlossener Datenmenge nicht ausführbar\n\n"
            "End ReadFirst\n"
            "Str ReadNext Schleife\n"
            "End ReadNext Schleife\n"
            "Str WriteFile\n"
            "End WriteFile\n"
            "0 Saetze kopiert in Datei out.dta \n");
  EXPECT_FALSE(fs::exists(tree.work() / "out.dta"));
}

struct EmptyTargetCase {
  const char* name;
  const char* terminal;
  int exit_code;
  const char* output;
};

void PrintTo(const EmptyTargetCase& c, std::ostream* os) { *os << c.name; }

class EmptyTargetTest : public RunSequenceE2eTest,
                        public ::testing::WithParamInterface<EmptyTargetCase> {};

// The argument check takes an empty target name; only the writer, which has a file to open
// when there are rows, refuses it.
TEST_P(EmptyTargetTest, IsAcceptedByTheCheckAndRefusedByTheWriter) {
  const EmptyTargetCase& c = GetParam();
  for (const char* flag : {"0", "1"}) {
    SCOPED_TRACE(flag);
    RunResult r = tree_.Run({"EXPORT", c.terminal, "", flag});
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.out, c.output);
  }
  EXPECT_TRUE(fs::is_empty(tree_.work()));
}

INSTANTIATE_TEST_SUITE_P(
    EmptyTargetE2e, EmptyTargetTest,
    ::testing::Values(
        EmptyTargetCase{"WithRows", "T1", 6, "Datei konnte nicht erstellt werden:\n\n"},
        EmptyTargetCase{"WithoutRows", "T9", 0, "0 Saetze kopiert in Datei  \n"}),
    [](const ::testing::TestParamInfo<EmptyTargetCase>& info) { return info.param.name; });

struct NoStatementCase {
  const char* name;
  const char* statements;  // nullptr: no statement file at all
  const char* flag;
};

void PrintTo(const NoStatementCase& c, std::ostream* os) { *os << c.name; }

class NoStatementTest : public ::testing::TestWithParam<NoStatementCase> {};

TEST_P(NoStatementTest, EndsWithCodeThreeNamingSectionAndFile) {
  const NoStatementCase& c = GetParam();
  ToolTree tree;
  tree.WriteLogin("SQLITE", "DB", "leser", "geheim");
  fs::path db = tree.AddSqlite("DB", "CREATE TABLE spur (x TEXT);");
  // The list statement leaves a row behind: it still runs before the main section is read.
  const std::string insert = " INSERT INTO spur VALUES ('gelaufen') ";
  if (c.statements != nullptr) {
    tree.WriteStatements("SQLITE", "[GETFIR1]\nSQL001=" + insert + "\n" + c.statements);
  }
  WriteFile(tree.work() / "out.dta", "alt\r\n");

  RunResult r = tree.Run({"EXPORT", "T1", "out.dta", c.flag});
  // The executable's path as the system reports it, with symbolic links resolved.
  const std::string file = (fs::canonical(tree.bin()) / "QUARNELSTROBEX.SQLITE.INI").string();
  const std::string list_messages =
      "Exception bei Datenbank Open\n" + insert + "\r\nFehler beim Erstellen des Cursor-Handle\n\n"
      "Exception bei Datenbank FindFirst\n" + insert +
      "\r\nQry1: Operation bei geschlossener Datenmenge nicht ausführbar\n\n";
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.out, (c.statements != nullptr ? list_messages : "") +
                       "Keine SQL-Anweisung in Sektion 'EXPORT' der Datei " + file + "\n");
  EXPECT_EQ(ReadFile(tree.work() / "out.dta"), "alt\r\n");
  EXPECT_EQ(ShellOutput("sqlite3 '" + db.string() + "' 'SELECT count(*) FROM spur'"),
            c.statements != nullptr ? "1\n" : "0\n");
}

INSTANTIATE_TEST_SUITE_P(
    NoStatementE2e, NoStatementTest,
    ::testing::Values(NoStatementCase{"SectionMissing", "[ANDERE]\nSQL001=SELECT 1\n", "1"},
                      NoStatementCase{"OnlySecondLine", "[EXPORT]\nSQL002=SELECT 1\n", "0"},
                      NoStatementCase{"FirstLineBlank", "[EXPORT]\nSQL001=   \nSQL002=SELECT 1\n",
                                      "1"},
                      NoStatementCase{"NoStatementFile", nullptr, "1"}),
    [](const ::testing::TestParamInfo<NoStatementCase>& info) { return info.param.name; });

}  // namespace
