#include "text/sqlite_statement_end.h"

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// The position after the quoted text or name that opens at `at` with `open`; the end of the
// text when it is not closed (SQLite then rejects the statement itself). A doubled closing
// quote stands for itself, but not in [...].
size_t AfterQuoted(std::string_view text, size_t at, char open) {
  const char close = open == '[' ? ']' : open;
  for (size_t i = at + 1; i < text.size(); ++i) {
    if (text[i] != close) continue;
    if (close != ']' && i + 1 < text.size() && text[i + 1] == close) {
      ++i;
      continue;
    }
    return i + 1;
  }
  return text.size();
}

}  // namespace

size_t SqliteStatementEnd(std::string_view statement) {
  size_t end = 0;
  size_t i = 0;
  while (i < statement.size()) {
    const char c = statement[i];
    if (IsSpace(c) || c == ';') {
      ++i;
    } else if (c == '-' && i + 1 < statement.size() && statement[i + 1] == '-') {
      const size_t line_end = statement.find('\n', i);
      i = line_end == std::string_view::npos ? statement.size() : line_end + 1;
    } else if (c == '/' && i + 1 < statement.size() && statement[i + 1] == '*') {
      const size_t close = statement.find("*/", i + 2);
      i = close == std::string_view::npos ? statement.size() : close + 2;
    } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
      i = AfterQuoted(statement, i, c);
      end = i;
    } else {
      end = ++i;
    }
  }
  return end;
}
