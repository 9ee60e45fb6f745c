// The statement file's values reach the database whole, of any length, on SQLite and
// PostgreSQL; a value holding a NUL byte, which would end the statement's text early for the
// driver, ends the run with 3 before anything runs, the download file untouched, and the
// reason line names the section and the key. A COPY whose data would travel through the
// client is refused before it reaches the driver, as a statement that the database refused,
// whatever the data source says of server-side prepares and cursors.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "expected_texts.h"
#include "harness.h"

namespace {

const char* const kTables =
    "CREATE TABLE gut (nr INTEGER, wert TEXT);"
    "INSERT INTO gut VALUES (1, 'eins'), (2, 'zwei'), (3, 'drei');";
const std::string kOld = "\"alt\"\r\n";

std::string StatementFile(const ToolTree& tree, const std::string& db_system) {
  return (fs::canonical(tree.bin()) / ("QUARNELSTROBEX." + db_system + ".INI")).string();
}

// An IN list of about 6,000 characters whose only match stands at its end, far behind the
// first 2,047 characters: a statement cut anywhere fails or finds nothing.
std::string LongStatementLine() {
  std::string line = "SELECT wert FROM gut WHERE nr IN (";
  while (line.size() < 6000) line += "-1, ";
  return line + "2) AND wert <> 'x'";
}

class StatementValuesTest : public ::testing::TestWithParam<EngineDb::Engine> {};

TEST_P(StatementValuesTest, LongLineReachesTheDatabaseWhole) {
  ToolTree tree;
  EngineDb db(tree, GetParam());
  db.Exec(kTables);
  const std::string line = LongStatementLine();
  ASSERT_GE(line.size(), 6000u);
  db.WriteStatements("[EXPORT]\nSQL001=" + line + "\nSQL002=ORDER BY wert\n");
  RunResult r = tree.Run({"EXPORT", "T1", "out.dta", "1", "/D"});
  EXPECT_EQ(r.exit_code, 0) << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
  EXPECT_NE(r.out.find("  ' " + line + " ORDER BY wert '\n"), std::string::npos);
  EXPECT_NE(r.out.find("1 Saetze kopiert in Datei out.dta \n"), std::string::npos);
  EXPECT_EQ(ReadFile(tree.work() / "out.dta"), "\"zwei\"\r\n");
}

struct NulCase {
  const char* name;
  std::string statements;
  const char* section;  // the one that holds the NUL
  const char* key;
};

// The NUL in the main statement's first value, with a value after it that a cut would lose,
// in a later value, and in the list statement, which the run does not go on without.
std::vector<NulCase> NulCases() {
  const std::string nul(1, '\0');
  return {
      {"InTheFirstValue",
       "[EXPORT]\nSQL001=SELECT wert FROM gut" + nul + " WHERE nr < 2\nSQL002=ORDER BY 1\n",
       "EXPORT", "SQL001"},
      {"InALaterValue", "[EXPORT]\nSQL001=SELECT wert\nSQL002=FROM gut" + nul + "\n", "EXPORT",
       "SQL002"},
      {"InTheListStatement",
       "[GETFIR1]\nSQL001=SELECT wert FROM gut" + nul + " WHERE nr = 9\n"
       "[EXPORT]\nSQL001=SELECT wert FROM gut WHERE wert = '$parm02'\n",
       "GETFIR1", "SQL001"},
  };
}

TEST_P(StatementValuesTest, ValueWithANulEndsTheRunBeforeAnythingRuns) {
  for (const NulCase& c : NulCases()) {
    for (const char* flag : {"0", "1"}) {
      SCOPED_TRACE(std::string(c.name) + " with ReplaceFlag " + flag);
      ToolTree tree;
      EngineDb db(tree, GetParam());
      db.Exec(kTables);
      db.WriteStatements(c.statements);
      WriteFile(tree.work() / "out.dta", kOld);
      RunResult r = tree.Run({"EXPORT", "T1", "out.dta", flag});
      EXPECT_EQ(r.exit_code, 3);
      const std::string file = StatementFile(tree, db.db_system());
      EXPECT_EQ(r.out, "Keine SQL-Anweisung in Sektion '" + std::string(c.section) +
                           "' der Datei " + file + "\n");
      EXPECT_EQ(r.err, expected::kReasonPrefix + "Anweisungsdatei " + file + ": Sektion [" +
                           c.section + "]: Wert fuer " + c.key + " enthaelt ein NUL-Zeichen\n");
      EXPECT_EQ(ReadFile(tree.work() / "out.dta"), kOld);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(StatementValuesE2e, StatementValuesTest,
                         ::testing::Values(EngineDb::kSqlite, EngineDb::kPostgres),
                         [](const auto& info) { return std::string(EngineName(info.param)); });

// ---- COPY through the client --------------------------------------------------------------

std::string CopyRefused(const std::string& statement) {
  return "Exception bei Datenbank Open\n" + statement +
         "\r\nQry1: COPY mit STDIN oder STDOUT liefert keine Datenmenge\n\n"
         "Exception bei Datenbank FindFirst\n" +
         statement + "\r\nQry1: Operation bei geschlossener Datenmenge nicht ausführbar\n\n";
}

struct CopyCase {
  const char* name;
  std::vector<std::string> dsn_extra;
};

// The tool's own setting (no server-side prepare), the driver's when the data source asks
// for it, the streaming of a cursor, and psqlODBC's Unicode driver.
void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

const CopyCase kCopyCases[] = {
    {"ToolsDefault", {}},
    {"ServerSidePrepare", {"UseServerSidePrepare=1"}},
    {"NoServerSidePrepare", {"UseServerSidePrepare=0"}},
    {"DeclareFetch", {"UseDeclareFetch=1", "Fetch=10"}},
    {"UnicodeDriver", {"Driver=PostgreSQL Unicode"}},
};

class ClientCopyTest : public ::testing::TestWithParam<CopyCase> {};

// The statements come as list values, each its own statement run: the COPY runs are refused
// without reaching the driver, the SELECT between them runs on the same connection, and the
// run ends with 8. A driver that took such a statement would wait for ever; the time bound
// turns that into a failure of this test (exit 4) instead of a test that never ends.
TEST_P(ClientCopyTest, IsRefusedAtOnceAndTheRunGoesOn) {
  ToolTree tree;
  EngineDb db(tree, EngineDb::kPostgres, GetParam().dsn_extra);
  db.Exec(std::string(kTables) +
          "CREATE TABLE ziel (wert TEXT);"
          "CREATE TABLE anweisung (nr INTEGER, text TEXT);"
          "INSERT INTO anweisung VALUES (1, 'COPY gut TO STDOUT'),"
          " (2, 'SELECT wert FROM gut'),"
          " (3, '/* ziel */ copy ziel (wert) FROM stdin'),"
          " (4, 'SELECT 1; COPY (SELECT wert FROM gut) TO STDOUT (FORMAT csv)');");
  db.WriteStatements(
      "[GETFIR1]\nSQL001=SELECT text FROM anweisung ORDER BY nr\n"
      "[EXPORT]\nSQL001=$parm02\n");
  WriteFile(tree.work() / "out.dta", kOld);
  RunOptions options;
  options.env["QUARNELSTROBEX_TIMEOUT"] = "20";
  RunResult r = tree.Run({"EXPORT", "T1", "out.dta", "1"}, options);
  EXPECT_EQ(r.exit_code, 8);
  EXPECT_EQ(r.out, CopyRefused(" COPY gut TO STDOUT ") +
                       CopyRefused(" /* ziel */ copy ziel (wert) FROM stdin ") +
                       CopyRefused(" SELECT 1; COPY (SELECT wert FROM gut) TO STDOUT (FORMAT csv) ") +
                       "3 Saetze kopiert in Datei out.dta \n");
  // The first refusal is the run's reason, one line, on standard error alone.
  EXPECT_TRUE(r.err.starts_with("QUARNELSTROBEX.EXE: Datenbank Open, Datenquelle ")) << r.err;
  EXPECT_NE(r.err.find(": Qry1: COPY mit STDIN oder STDOUT liefert keine Datenmenge; "
                       "Anweisung berichtigen\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(ReadFile(tree.work() / "out.dta"), "\"drei\"\r\n\"eins\"\r\n\"zwei\"\r\n");
}

INSTANTIATE_TEST_SUITE_P(ClientCopyE2e, ClientCopyTest, ::testing::ValuesIn(kCopyCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
