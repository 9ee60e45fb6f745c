// GetIniValues: the statement of a section taken from the statement file whose name the
// executable and the database system name it, into SqlStatement, with its trace.

#include "app/get_ini_values.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/run_state.h"
#include "unit/capturing_console.h"
#include "unit/unit_test_support.h"

namespace {

// Places a made-up executable in a temporary directory and sets DbSys to "SYS1". The statement
// file is then expected at QUARNELSTROBEX.SYS1.INI beside it.
class GetIniValuesTest : public testing::Test {
 protected:
  GetIniValuesTest() {
    state_.console = &console_;
    state_.executable_path = (dir_ / "QUARNELSTROBEX.EXE").string();
    state_.DbSys = "SYS1";
  }

  // The database system goes between the two dots of the file name. An empty one gives
  // "QUARNELSTROBEX..INI".
  void WriteStatements(const std::string& content, const std::string& db_sys = "SYS1") {
    unit::WriteBytes(dir_ / ("QUARNELSTROBEX." + db_sys + ".INI"), content);
  }

  unit::TempDir dir_;
  unit::CapturingConsole console_;
  RunState state_;
};

TEST_F(GetIniValuesTest, JoinsTheLinesWithBlanksAndTracesThem) {
  WriteStatements("[MAIN]\nSQL001=SELECT A\nSQL002=FROM T\n");
  state_.DebugTrace = true;
  EXPECT_EQ(GetIniValues(state_, "MAIN"), 0);
  // Each line's value is preceded by a blank and one blank ends the statement: " " + "SELECT A" +
  // " " + "FROM T" + " ".
  EXPECT_EQ(state_.SqlStatement, " SELECT A FROM T ");
  EXPECT_EQ(console_.Text(),
            "Str GetIniValues\n"
            "  >>>>> SQL-Statemant <<<<<\n"
            "  ' SELECT A FROM T '\n"
            "End GetIniValues\n");
}

TEST_F(GetIniValuesTest, PrintsNothingWithoutTrace) {
  WriteStatements("[MAIN]\nSQL001=SELECT A\n");
  EXPECT_EQ(GetIniValues(state_, "MAIN"), 0);
  EXPECT_EQ(console_.Text(), "");
}

// Three ways of lacking SQL001: the section has only SQL002, the section does not exist, or no
// statement file sits beside the executable. Each gives 3 and leaves a single blank.
TEST_F(GetIniValuesTest, SectionWithoutFirstLineGivesOneBlankAndResult3) {
  WriteStatements("[MAIN]\nSQL002=FROM T\n[OTHER]\nSQL001=x\n");
  struct Case {
    std::string section;
    std::string executable;
  };
  const std::string present = state_.executable_path;
  const std::string absent = (dir_ / "OTHER.EXE").string();
  for (const Case& c :
       std::vector<Case>{{"MAIN", present}, {"NOSUCH", present}, {"MAIN", absent}}) {
    state_.executable_path = c.executable;
    // Preset so that the check shows a refusal overwrites an earlier statement instead of keeping
    // it.
    state_.SqlStatement = "earlier";
    EXPECT_EQ(GetIniValues(state_, c.section), 3) << c.section << " " << c.executable;
    EXPECT_EQ(state_.SqlStatement, " ") << c.section << " " << c.executable;
  }
}

// With a directory of the statement files, the file beside the executable is not read.
TEST_F(GetIniValuesTest, ReadsFromTheStatementDirectoryWhenOneIsSet) {
  unit::TempDir statements;
  WriteStatements("[MAIN]\nSQL001=SELECT BESIDE\n");
  unit::WriteBytes(statements / "QUARNELSTROBEX.SYS1.INI", "[MAIN]\nSQL001=SELECT ETC\n");
  state_.statement_directory = statements.path().string();
  EXPECT_EQ(GetIniValues(state_, "MAIN"), 0);
  EXPECT_EQ(state_.SqlStatement, " SELECT ETC ");
  // Removing the file from the statement directory gives 3, although a file still lies beside the
  // executable. It is not used as a fallback.
  std::filesystem::remove(statements / "QUARNELSTROBEX.SYS1.INI");
  EXPECT_EQ(GetIniValues(state_, "MAIN"), 3);
}

// A refusal still traces the opening line and the single-blank statement, but no "End
// GetIniValues".
TEST_F(GetIniValuesTest, RefusedSectionTracesTheStatementButNoClosingLine) {
  WriteStatements("[MAIN]\nSQL001=x\n");
  state_.DebugTrace = true;
  EXPECT_EQ(GetIniValues(state_, "GETFIR1"), 3);
  EXPECT_EQ(console_.Text(),
            "Str GetIniValues\n"
            "  >>>>> SQL-Statemant <<<<<\n"
            "  ' '\n");
}

TEST_F(GetIniValuesTest, LaterCallReplacesTheEarlierStatement) {
  WriteStatements("[GETFIR1]\nSQL001=SELECT K FROM L\n[MAIN]\nSQL001=SELECT A\n");
  ASSERT_EQ(GetIniValues(state_, "GETFIR1"), 0);
  EXPECT_EQ(state_.SqlStatement, " SELECT K FROM L ");
  ASSERT_EQ(GetIniValues(state_, "MAIN"), 0);
  EXPECT_EQ(state_.SqlStatement, " SELECT A ");
}

TEST_F(GetIniValuesTest, EmptyDatabaseSystemReadsTheFileWithTwoDots) {
  WriteStatements("[MAIN]\nSQL001=from two dots\n", "");
  WriteStatements("[MAIN]\nSQL001=from SYS1\n");
  state_.DbSys = "";
  EXPECT_EQ(GetIniValues(state_, "MAIN"), 0);
  EXPECT_EQ(state_.SqlStatement, " from two dots ");
}

// The working directory moves to another folder holding a decoy file of the same name. The file is
// still found through executable_path, so the decoy is never read.
TEST_F(GetIniValuesTest, FileNameDoesNotDependOnTheWorkingDirectory) {
  WriteStatements("[MAIN]\nSQL001=beside the executable\n");
  unit::TempDir elsewhere;
  unit::WriteBytes(elsewhere / "QUARNELSTROBEX.SYS1.INI", "[MAIN]\nSQL001=wrong\n");
  unit::ScopedCwd cwd(elsewhere.path());
  EXPECT_EQ(GetIniValues(state_, "MAIN"), 0);
  EXPECT_EQ(state_.SqlStatement, " beside the executable ");
}

}  // namespace
