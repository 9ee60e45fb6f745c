// The statement file beside the executable or in the directory of the statement files: its
// name, and the assembly of one section's
// statement from the keys SQL001, SQL002, ... with a blank before each value and after the
// last one.

#include "settings/statement_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/console.h"
#include "app/get_ini_values.h"
#include "app/run_state.h"
#include "unit_test_support.h"

namespace {

// Checks how StatementFileName builds the statement file's path, and how GetIniValues and
// AssembleStatement read one section of that file into a statement. The name tests pass plain
// strings and compare the paths. The GetIniValuesTest fixture writes real files into a temporary
// directory that also holds a made-up QUARNELSTROBEX.EXE path, so each test's INI sits beside that
// executable. GetIniValues leaves its result in RunState.SqlStatement. It returns 0 on success, or
// 3 with a single blank when the file, the section or its SQL001 is missing, and traces to the
// console only when DebugTrace is set.
struct NameCase {
  std::string executable;
  std::string db_sys;
  std::string expected;
};

TEST(StatementFileName, ReplacesOnlyTheLastExtensionOfTheName) {
  // Only the text after the last dot of the file name is replaced. A dot in a directory such as
  // x.2 is ignored, a name without a dot just gains .SYS1.INI, and an empty db_sys gives two dots
  // in a row. The letter case of the name and of db_sys is kept, while INI stays upper case.
  const std::vector<NameCase> cases = {
      {"/opt/x/QUARNELSTROBEX.EXE", "SYS1", "/opt/x/QUARNELSTROBEX.SYS1.INI"},
      {"/opt/x.2/TOOL", "SYS1", "/opt/x.2/TOOL.SYS1.INI"},
      {"/opt/TOOL.OLD.EXE", "SYS1", "/opt/TOOL.OLD.SYS1.INI"},
      {"/opt/x/QUARNELSTROBEX.EXE", "", "/opt/x/QUARNELSTROBEX..INI"},
      {"/opt/x/quarnelstrobex.exe", "sqlite", "/opt/x/quarnelstrobex.sqlite.INI"},
      {"TOOL", "SYS1", "TOOL.SYS1.INI"},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(StatementFileName(c.executable, c.db_sys), c.expected) << c.executable;
  }
}

struct DirectoryCase {
  std::string executable;
  std::string directory;
  std::string expected;
};

// A directory of the statement files keeps the executable's file name and its extension rule
// and drops only the executable's directory.
TEST(StatementFileName, DirectoryTakesThePlaceOfTheExecutablesDirectory) {
  // A trailing slash on the directory adds no second slash. An empty directory, as in the last
  // case, falls back to the executable's own directory.
  const std::vector<DirectoryCase> cases = {
      {"/usr/bin/QUARNELSTROBEX.EXE", "/etc/quarnelstrobex",
       "/etc/quarnelstrobex/QUARNELSTROBEX.PG.INI"},
      {"/usr/bin/QUARNELSTROBEX.EXE", "/etc/quarnelstrobex/",
       "/etc/quarnelstrobex/QUARNELSTROBEX.PG.INI"},
      {"/opt/x.2/TOOL", "/etc/q.d", "/etc/q.d/TOOL.PG.INI"},
      {"/opt/TOOL.OLD.EXE", "/etc/q", "/etc/q/TOOL.OLD.PG.INI"},
      {"TOOL.EXE", "/etc/q", "/etc/q/TOOL.PG.INI"},
      {"/usr/bin/QUARNELSTROBEX.EXE", "", "/usr/bin/QUARNELSTROBEX.PG.INI"},
  };
  for (const DirectoryCase& c : cases) {
    EXPECT_EQ(StatementFileName(c.executable, "PG", c.directory), c.expected)
        << c.executable << " in " << c.directory;
  }
}

// Values v1 to v<count> in the keys SQL001 onwards, and their assembled statement.
std::string NumberedLines(int count) {
  std::string text;
  // The %03d format pads to three digits, so n=7 gives the line SQL007=v7 and n=100 gives
  // SQL100=v100.
  for (int n = 1; n <= count; ++n) {
    char key[16];
    std::snprintf(key, sizeof key, "SQL%03d", n);
    text += std::string(key) + "=v" + std::to_string(n) + "\n";
  }
  return text;
}

std::string JoinedValues(int count) {
  std::string statement;
  // One blank before each value and one after the last: JoinedValues(3) gives " v1 v2 v3 ", the
  // same shape the assembly produces.
  for (int n = 1; n <= count; ++n) statement += " v" + std::to_string(n);
  return statement + " ";
}

class GetIniValuesTest : public testing::Test {
 protected:
  // The run state points at a console that captures output and at an executable path inside a
  // fresh temporary directory. With DbSys set to SYS1, GetIniValues looks for
  // QUARNELSTROBEX.SYS1.INI there.
  GetIniValuesTest() {
    state_.console = &console_;
    state_.executable_path = (dir_ / "QUARNELSTROBEX.EXE").string();
    state_.DbSys = "SYS1";
  }

  // The default db_sys matches state_.DbSys. Passing another value writes a second file, which is
  // read only if DbSys is changed to match.
  void WriteStatements(const std::string& content, const std::string& db_sys = "SYS1") {
    unit::WriteBytes(dir_ / ("QUARNELSTROBEX." + db_sys + ".INI"), content);
  }

  unit::TempDir dir_;
  // Declared before state_, so it is destroyed after it: state_.console never outlives the console
  // it points to.
  CapturingConsole console_;
  RunState state_;
};

TEST_F(GetIniValuesTest, JoinsTheLinesWithBlanksAndTracesThem) {
  WriteStatements("[MAIN]\nSQL001=SELECT A\nSQL002=FROM T\n");
  state_.DebugTrace = true;
  EXPECT_EQ(GetIniValues(state_, "MAIN"), 0);
  EXPECT_EQ(state_.SqlStatement, " SELECT A FROM T ");
  // The trace quotes the statement, so the leading and trailing blanks show, and brackets it
  // between the Str and End lines.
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

struct AssemblyCase {
  std::string name;
  std::string content;
  std::string section;
  std::string expected;
};

class AssembleStatementTest : public testing::TestWithParam<AssemblyCase> {};

TEST_P(AssembleStatementTest, AssemblesTheSection) {
  const AssemblyCase& c = GetParam();
  unit::TempDir dir;
  // Each case writes its own file in a fresh directory, so no case sees another's content.
  unit::WriteBytes(dir / "statements.INI", c.content);
  const AssembledStatement statement =
      AssembleStatement((dir / "statements.INI").string(), c.section);
  EXPECT_EQ(statement.text, c.expected);
  // Every case has SQL001 in the chosen section, so has_first_line holds even where reading stops
  // at a later key.
  EXPECT_TRUE(statement.has_first_line);
}

// Reading stops at the first missing number or at a value that is empty or only blanks. Section
// and key names match in any letter case, and surrounding double quotes are removed. A long value
// is cut: 3000 q's come back as 2047. Keys in other sections are never mixed in. The lambda turns
// each case's name into the test's name suffix.
INSTANTIATE_TEST_SUITE_P(
    Statements, AssembleStatementTest,
    testing::Values(
        AssemblyCase{"GapStopsTheReading", "[MAIN]\nSQL001=SELECT A\nSQL003=FROM T\n", "MAIN",
                     " SELECT A "},
        AssemblyCase{"OnlyBlanksStopTheReading",
                     "[MAIN]\nSQL001=SELECT A\nSQL002=   \nSQL003=FROM T\n", "MAIN", " SELECT A "},
        AssemblyCase{"NothingAfterEqualsStopsTheReading",
                     "[MAIN]\nSQL001=SELECT A\nSQL002=\nSQL003=FROM T\n", "MAIN", " SELECT A "},
        AssemblyCase{"SectionAndKeysInOtherCase", "[main]\nsql001=SELECT A\nSql002=FROM T\n",
                     "MAIN", " SELECT A FROM T "},
        AssemblyCase{"QuotedValue", "[MAIN]\nSQL001=\"SELECT 'x'\"\n", "MAIN", " SELECT 'x' "},
        AssemblyCase{"LongValueCut", "[MAIN]\nSQL001=" + std::string(3000, 'q') + "\n", "MAIN",
                     " " + std::string(2047, 'q') + " "},
        AssemblyCase{"OtherSectionsNotMixedIn",
                     "[A]\nSQL001=one\n[MAIN]\nSQL001=two\n[B]\nSQL002=three\n", "MAIN", " two "},
        AssemblyCase{"LinesTenAndHundred", "[MAIN]\n" + NumberedLines(100), "MAIN",
                     JoinedValues(100)},
        // A key with a wrong number of digits is no statement line.
        AssemblyCase{"TwoDigitKeyNotRead", "[MAIN]\nSQL001=a\nSQL02=b\n", "MAIN", " a "},
        // The keys have three digits: reading ends after SQL999.
        AssemblyCase{"ReadingEndsAfterLine999", "[MAIN]\n" + NumberedLines(999) + "SQL1000=x\n",
                     "MAIN", JoinedValues(999)}),
    [](const testing::TestParamInfo<AssemblyCase>& info) { return info.param.name; });

TEST_F(GetIniValuesTest, SectionWithoutFirstLineGivesOneBlankAndResult3) {
  WriteStatements("[MAIN]\nSQL002=FROM T\n[OTHER]\nSQL001=x\n");
  struct Case {
    std::string section;
    std::string executable;
  };
  const std::string present = state_.executable_path;
  const std::string absent = (dir_ / "OTHER.EXE").string();
  // Three ways to miss SQL001: the section starts at SQL002, the section does not exist, or the
  // executable path names OTHER.EXE, whose statement file was never written. Each case first sets
  // SqlStatement to "earlier" to show that the old value is replaced by one blank rather than
  // kept.
  for (const Case& c :
       std::vector<Case>{{"MAIN", present}, {"NOSUCH", present}, {"MAIN", absent}}) {
    state_.executable_path = c.executable;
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
  // Once the file in the statement directory is removed, the call gives 3 even though the file
  // beside the executable still exists. Nothing falls back to it.
  std::filesystem::remove(statements / "QUARNELSTROBEX.SYS1.INI");
  EXPECT_EQ(GetIniValues(state_, "MAIN"), 3);
}

TEST_F(GetIniValuesTest, RefusedSectionTracesTheStatementButNoClosingLine) {
  WriteStatements("[MAIN]\nSQL001=x\n");
  state_.DebugTrace = true;
  EXPECT_EQ(GetIniValues(state_, "GETFIR1"), 3);
  // With result 3 the trace still shows the one-blank statement, but it stops before the End
  // GetIniValues line.
  EXPECT_EQ(console_.Text(),
            "Str GetIniValues\n"
            "  >>>>> SQL-Statemant <<<<<\n"
            "  ' '\n");
}

// Both sections come from the same file, and each call overwrites SqlStatement in full.
TEST_F(GetIniValuesTest, LaterCallReplacesTheEarlierStatement) {
  WriteStatements("[GETFIR1]\nSQL001=SELECT K FROM L\n[MAIN]\nSQL001=SELECT A\n");
  ASSERT_EQ(GetIniValues(state_, "GETFIR1"), 0);
  EXPECT_EQ(state_.SqlStatement, " SELECT K FROM L ");
  ASSERT_EQ(GetIniValues(state_, "MAIN"), 0);
  EXPECT_EQ(state_.SqlStatement, " SELECT A ");
}

TEST_F(GetIniValuesTest, EmptyDatabaseSystemReadsTheFileWithTwoDots) {
  // An empty db_sys writes QUARNELSTROBEX..INI. With DbSys empty, that file is chosen over the
  // SYS1 file beside it.
  WriteStatements("[MAIN]\nSQL001=from two dots\n", "");
  WriteStatements("[MAIN]\nSQL001=from SYS1\n");
  state_.DbSys = "";
  EXPECT_EQ(GetIniValues(state_, "MAIN"), 0);
  EXPECT_EQ(state_.SqlStatement, " from two dots ");
}

TEST_F(GetIniValuesTest, FileNameDoesNotDependOnTheWorkingDirectory) {
  WriteStatements("[MAIN]\nSQL001=beside the executable\n");
  unit::TempDir elsewhere;
  unit::WriteBytes(elsewhere / "QUARNELSTROBEX.SYS1.INI", "[MAIN]\nSQL001=wrong\n");
  // The working directory moves to the directory holding the "wrong" file. The path comes from the
  // absolute executable_path, so that file is not used.
  unit::ScopedCwd cwd(elsewhere.path());
  EXPECT_EQ(GetIniValues(state_, "MAIN"), 0);
  EXPECT_EQ(state_.SqlStatement, " beside the executable ");
}

}  // namespace
