// Where a SQLite statement ends: behind its last token, whatever white space, comments and
// semicolons follow, and never inside a quoted text or name.

#include "text/sqlite_statement_end.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct EndCase {
  const char* name;
  std::string statement;
  std::string body;  // what is left of it
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class SqliteStatementEndTest : public testing::TestWithParam<EndCase> {};

TEST_P(SqliteStatementEndTest, EndsBehindTheLastToken) {
  const EndCase& c = GetParam();
  EXPECT_EQ(c.statement.substr(0, SqliteStatementEnd(c.statement)), c.body);
}

const EndCase kCases[] = {
    {"Plain", "SELECT 1", "SELECT 1"},
    {"LineEnds", "SELECT 1\r\n\r\n", "SELECT 1"},
    {"Semicolon", "SELECT id FROM pr;", "SELECT id FROM pr"},
    {"Semicolons", "SELECT id FROM pr ; ;\r\n", "SELECT id FROM pr"},
    {"LineComment", "SELECT 1 -- the end", "SELECT 1"},
    {"LineCommentThenLine", "SELECT 1 -- note\r\n", "SELECT 1"},
    {"SemicolonThenComment", "SELECT 1; -- note\r\n/* more */", "SELECT 1"},
    {"Comment", "SELECT 1 /* note */", "SELECT 1"},
    {"OpenComment", "SELECT 1 /* never closed\r\n", "SELECT 1"},
    {"OpenCommentAfterSemicolon", "SELECT 1; /*", "SELECT 1"},
    {"CommentsInside", "SELECT /* a */ 1 -- b\r\n, 2", "SELECT /* a */ 1 -- b\r\n, 2"},
    {"SemicolonInText", "SELECT ';' ", "SELECT ';'"},
    {"CommentInText", "SELECT '-- x /*'", "SELECT '-- x /*'"},
    {"DoubledQuote", "SELECT 'it''s;' ;", "SELECT 'it''s;'"},
    {"QuotedName", "SELECT \"a;\"\"b\" FROM t;", "SELECT \"a;\"\"b\" FROM t"},
    {"BacktickName", "SELECT `x -- y` FROM t", "SELECT `x -- y` FROM t"},
    {"BracketName", "SELECT [a/*] FROM t /*", "SELECT [a/*] FROM t"},
    // A bracket closes at its first ']': the second one is a token of its own.
    {"BracketCloses", "SELECT [a]] /*", "SELECT [a]]"},
    {"OpenText", "SELECT 'open; -- ", "SELECT 'open; -- "},
    {"Minus", "SELECT 3 - -2;", "SELECT 3 - -2"},
    {"Division", "SELECT 6 / 2 /", "SELECT 6 / 2 /"},
    // The second statement stays: SQLite refuses the two in a subquery.
    {"TwoStatements", "SELECT 1; SELECT 2;", "SELECT 1; SELECT 2"},
    {"Nothing", " ; -- ", ""},
};

INSTANTIATE_TEST_SUITE_P(Text, SqliteStatementEndTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<EndCase>& info) {
                           return info.param.name;
                         });

}  // namespace
