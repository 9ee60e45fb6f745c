// $parm01 takes the terminal name on SQLite and PostgreSQL alike: every occurrence, quotes
// doubled, the inserted text never searched again; a terminal name never escapes its literal.

#include <gtest/gtest.h>

#include <tuple>

#include "harness.h"

namespace {

// Names that a careless substitution would turn into SQL of their own; each one is stored,
// so finding exactly its row shows that it stayed inside the literal.
const char* const kTable =
    "CREATE TABLE terminal (name TEXT);"
    "INSERT INTO terminal VALUES ('Meier'), ('O''Brien'), ('$parm01'), (''), ('back\\slash'''),"
    " ('semi;colon'), ('dash--dash'), ('star/*star'), ('frage?zeichen'), ('doppel\"quote');";

// $parm01 in two places; the capital form is not a placeholder and stays as written.
const char* const kStatements =
    "[SUCHE]\n"
    "SQL001=SELECT name, 'x$parm01y', '$PARM01'\n"
    "SQL002=FROM terminal WHERE name = '$parm01'\n";

struct PlaceholderCase {
  const char* name;
  std::string terminal;
  std::string file;  // empty: no row, no file
};

void PrintTo(const PlaceholderCase& c, std::ostream* os) { *os << c.name; }

class PlaceholderTest
    : public ::testing::TestWithParam<std::tuple<EngineDb::Engine, PlaceholderCase>> {};

TEST_P(PlaceholderTest, TerminalNameReplacesEveryOccurrenceAsLiteral) {
  const auto& [engine, c] = GetParam();
  ToolTree tree;
  EngineDb db(tree, engine);
  db.Exec(kTable);
  db.WriteStatements(kStatements);

  RunResult r = tree.Run({"SUCHE", c.terminal, "out.dta", "1"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, std::to_string(c.file.empty() ? 0 : 1) + " Saetze kopiert in Datei out.dta \n");
  EXPECT_EQ(ReadFile(tree.work() / "out.dta"), c.file);
  EXPECT_FALSE(c.file.empty() && fs::exists(tree.work() / "out.dta"));
  EXPECT_EQ(db.Query("SELECT count(*) FROM terminal;"), "10\n");
}

std::string Line(const std::string& name, const std::string& column) {
  return "\"" + name + "\",\"" + column + "\",\"$PARM01\"\r\n";
}

const PlaceholderCase kCases[] = {
    {"Plain", "Meier", Line("Meier", "xMeiery")},
    {"QuoteDoubled", "O'Brien", Line("O'Brien", "xO'Brieny")},
    {"InsertedPlaceholderNotReplacedAgain", "$parm01", Line("$parm01", "x$parm01y")},
    {"EmptyRemovesPlaceholder", "", Line("", "xy")},
    {"Backslash", "back\\slash'", Line("back\\slash'", "xback\\slash'y")},
    {"Semicolon", "semi;colon", Line("semi;colon", "xsemi;colony")},
    {"LineComment", "dash--dash", Line("dash--dash", "xdash--dashy")},
    {"BlockComment", "star/*star", Line("star/*star", "xstar/*stary")},
    {"QuestionMark", "frage?zeichen", Line("frage?zeichen", "xfrage?zeicheny")},
    {"DoubleQuote", "doppel\"quote", Line("doppel\"quote", "xdoppel\"quotey")},
    {"OrTrue", "' OR '1'='1", ""},
    {"OrTrueWithComment", "' OR 1=1 --", ""},
    {"DropTable", "x'; DROP TABLE terminal; --", ""},
    {"BackslashQuote", "\\' OR 1=1 --", ""},
    {"CommentOut", "x' /*", ""},
};

INSTANTIATE_TEST_SUITE_P(
    PlaceholderE2e, PlaceholderTest,
    ::testing::Combine(::testing::Values(EngineDb::kSqlite, EngineDb::kPostgres),
                       ::testing::ValuesIn(kCases)),
    [](const auto& info) {
      return std::string(EngineName(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name;
    });

}  // namespace
