// Which PostgreSQL statement texts hold a COPY whose data would travel through the client:
// read as the server reads the text, so that literals, names and comments hide nothing and
// fake nothing.

#include "text/client_copy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks CopiesThroughClient, which takes a PostgreSQL statement text and the connection's
// LiteralRules and says whether any command in it is a COPY to STDOUT or from STDIN. Each case
// carries a name for failure messages. The loop builds rules with only backslash_escapes taken
// from the case and the character set left at its default, so one table covers both literal rules.
// A second test sets the character set to show that multibyte characters move where a literal
// ends.
struct CopyCase {
  const char* name;
  std::string statement;
  bool through_client;
  bool backslash_escapes = false;  // standard_conforming_strings off
};

TEST(CopiesThroughClient, FindsEveryCopyWithTheClientsEndAndNothingElse) {
  // COPY counts only as the first word of a command: at the start, after comments, or after a
  // semicolon outside any literal. Case, line breaks and comments between the words don't matter,
  // and nested block comments close by depth. The false cases hide the same words in a string,
  // quoted name, comment, dollar quote or escape literal, or use COPY as a name. An unclosed
  // comment hides everything after it, and neither $1 nor a$b$ opens a dollar quote.
  const std::vector<CopyCase> cases = {
      {"ToStdout", " COPY t TO STDOUT ", true},
      {"FromStdin", "COPY t FROM STDIN", true},
      {"LowerCase", "copy t to stdout", true},
      {"MixedCase", "CoPy t FrOm StDiN", true},
      {"QueryToStdout", "COPY (SELECT a FROM t WHERE b IN (SELECT c FROM u)) TO STDOUT", true},
      {"ColumnsFromStdin", "COPY s.t (a, b) FROM STDIN WITH (FORMAT csv)", true},
      {"QuotedTable", "COPY \"from\".\"to\" FROM STDIN", true},
      {"OldBinarySyntax", "COPY BINARY t FROM STDIN", true},
      {"WithOptions", "COPY t TO STDOUT (FORMAT csv, HEADER)", true},
      {"LineBreaks", "COPY t\r\nTO\r\nSTDOUT\r\n", true},
      {"BehindALineComment", "-- export\nCOPY t TO STDOUT", true},
      {"BehindABlockComment", "/* a */ COPY t TO STDOUT", true},
      {"BehindANestedComment", "/* a /* b */ c */COPY t TO STDOUT", true},
      {"CommentsBetweenWords", "COPY/**/t/**/TO/* x */STDOUT", true},
      {"SecondCommand", "SELECT 1; COPY t TO STDOUT", true},
      {"AfterLiteralWithSemicolon", "SELECT ';'; COPY t TO STDOUT", true},
      {"AfterEmptyCommand", ";; COPY t FROM STDIN;", true},
      {"EscapedBackslashUnderOldRules", "SELECT 'a\\\\'; COPY t TO STDOUT", true, true},
      {"EscapeLiteralEndsRight", "SELECT E'a\\''; COPY t TO STDOUT", true},
      {"DollarQuoteEnds", "SELECT $x$ ; $x$; COPY t TO STDOUT", true},
      {"EmptyDollarQuoteEnds", "SELECT $$a$$; COPY t TO STDOUT", true},
      // Nothing of the client's end.
      {"Select", "SELECT * FROM t", false},
      {"ToAFile", "COPY t TO '/tmp/t.txt'", false},
      {"FromAFile", "COPY t FROM '/tmp/stdin'", false},
      {"ToAProgram", "COPY t TO PROGRAM 'cat > stdout'", false},
      {"QueryWithStdoutColumn", "COPY (SELECT stdout FROM t) TO '/tmp/x'", false},
      {"TableNamedStdin", "COPY stdin TO '/tmp/x'", false},
      {"WordsInALiteral", "SELECT 'COPY t TO STDOUT'", false},
      {"WordsInAName", "SELECT 1 AS \"; COPY t TO STDOUT\"", false},
      {"WordsInALineComment", "SELECT 1 -- ; COPY t TO STDOUT", false},
      {"WordsInABlockComment", "SELECT 1 /* ; COPY t TO STDOUT */", false},
      {"WordsInANestedComment", "SELECT 1 /* /* */ ; COPY t TO STDOUT */", false},
      {"WordsInAnUnclosedComment", "SELECT 1 /* ; COPY t TO STDOUT", false},
      {"WordsInADollarQuote", "SELECT $f$ ; COPY t TO STDOUT $f$", false},
      {"WordsInAnEscapeLiteral", "SELECT E'\\' ; COPY t TO STDOUT'", false},
      {"BackslashIsNoEscapeUnderStandardRules", "SELECT 'a\\'; COPY t TO STDOUT --'", true},
      {"BackslashEscapesUnderOldRules", "SELECT 'a\\'; COPY t TO STDOUT'", false, true},
      {"CopyNotFirstWord", "SELECT copy FROM t WHERE x = 'a' ; SELECT stdout", false},
      {"CopyAsColumn", "SELECT copy, stdin FROM t", false},
      {"QuotedCopyIsAName", "\"COPY\" t TO STDOUT", false},
      {"ParameterIsNoDollarQuote", "SELECT $1; COPY t TO STDOUT", true},
      {"DollarInsideAName", "SELECT a$b$ FROM t; COPY t TO STDOUT", true},
      {"Empty", "", false},
      {"Blank", " ", false},
  };
  for (const CopyCase& c : cases) {
    // Fresh rules for each case, so no setting carries over from the case before.
    LiteralRules rules;
    rules.backslash_escapes = c.backslash_escapes;
    EXPECT_EQ(CopiesThroughClient(c.statement, rules), c.through_client) << c.name;
  }
}

// In Shift JIS the second byte of a character may be 0x5C, a backslash on its own: under old
// rules it would escape the closing quote if the text were read byte by byte.
TEST(CopiesThroughClient, ReadsTheConnectionsCharacters) {
  LiteralRules rules;
  rules.backslash_escapes = true;
  rules.character_set = CharacterSet::kShiftJis;
  // Read as Shift JIS, the backslash byte belongs to the two-byte character, so the literal closes
  // at the next quote and the COPY after it is found.
  EXPECT_TRUE(CopiesThroughClient("SELECT '\x95\x5C'; COPY t TO STDOUT", rules));
  rules.character_set = CharacterSet::kAsciiStandsAlone;
  // Read with ASCII standing alone, the same byte escapes the quote under the old rules, the
  // literal swallows the rest and no COPY is seen.
  EXPECT_FALSE(CopiesThroughClient("SELECT '\x95\x5C'; COPY t TO STDOUT", rules));
}

}  // namespace
