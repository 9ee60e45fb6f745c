// The statement file beside the executable or in the directory of the statement files: its
// name, and the assembly of one section's statement from the keys SQL001, SQL002, ... with
// a blank before each value and after the last one.

#include "settings/statement_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "unit/unit_test_support.h"

namespace {

struct NameCase {
  std::string executable;
  std::string db_sys;
  std::string expected;
};

TEST(StatementFileName, ReplacesOnlyTheLastExtensionOfTheName) {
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
  for (int n = 1; n <= count; ++n) {
    char key[16];
    std::snprintf(key, sizeof key, "SQL%03d", n);
    text += std::string(key) + "=v" + std::to_string(n) + "\n";
  }
  return text;
}

std::string JoinedValues(int count) {
  std::string statement;
  for (int n = 1; n <= count; ++n) statement += " v" + std::to_string(n);
  return statement + " ";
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
  unit::WriteBytes(dir / "statements.INI", c.content);
  const AssembledStatement statement =
      AssembleStatement((dir / "statements.INI").string(), c.section);
  EXPECT_EQ(statement.text, c.expected);
  EXPECT_TRUE(statement.has_first_line);
}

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
        AssemblyCase{"LongValueWhole", "[MAIN]\nSQL001=" + std::string(6000, 'q') + "\n", "MAIN",
                     " " + std::string(6000, 'q') + " "},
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

struct NulCase {
  std::string name;
  std::string content;
  std::string nul_key;  // empty: no value read holds a NUL
  std::string text;
};

// A NUL byte cannot travel in a statement's text: the value that holds one is named, and the
// reading stops there. A NUL behind the end of the reading, or in another section, is none.
TEST(AssembleStatement, NamesTheKeyWhoseValueHoldsANul) {
  const std::string nul(1, '\0');
  const std::vector<NulCase> cases = {
      {"InTheFirstValue", "[MAIN]\nSQL001=SELECT * FROM t" + nul + " WHERE q < 3\nSQL002=x\n",
       "SQL001", ""},
      {"InALaterValue", "[MAIN]\nSQL001=SELECT 1\nSQL002=FROM t" + nul + "\n", "SQL002",
       " SELECT 1"},
      {"AloneInAValue", "[MAIN]\nSQL001=SELECT 1\nSQL002= " + nul + " \n", "SQL002",
       " SELECT 1"},
      {"InLineTen", "[MAIN]\n" + NumberedLines(9) + "SQL010=a" + nul + "\n", "SQL010",
       JoinedValues(9).substr(0, JoinedValues(9).size() - 1)},
      {"AfterTheGap", "[MAIN]\nSQL001=SELECT 1\nSQL003=x" + nul + "\n", "", " SELECT 1 "},
      {"InAnotherSection", "[MAIN]\nSQL001=SELECT 1\n[B]\nSQL001=x" + nul + "\n", "",
       " SELECT 1 "},
      {"InAComment", "[MAIN]\n;SQL001=x" + nul + "\nSQL001=SELECT 1\n", "", " SELECT 1 "},
  };
  for (const NulCase& c : cases) {
    unit::TempDir dir;
    unit::WriteBytes(dir / "statements.INI", c.content);
    const AssembledStatement statement =
        AssembleStatement((dir / "statements.INI").string(), "MAIN");
    EXPECT_EQ(statement.nul_key, c.nul_key) << c.name;
    EXPECT_EQ(statement.text, c.text) << c.name;
    EXPECT_EQ(statement.text.find('\0'), std::string::npos) << c.name;
  }
}

}  // namespace
