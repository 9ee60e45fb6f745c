/*
 * Substitutes a placeholder by a quoted value, building the result in a separate string that
 * replaces the statement only when something matched.
 */
#include "query/placeholder.h"

int ReplacePlaceholder(std::string& statement, std::string_view placeholder, std::string_view value,
                       LiteralQuoting quoting) {
  if (placeholder.empty()) return 0;
  std::string quoted;
  for (char c : value) {
    quoted.push_back(c);
    // O'Brien becomes O''Brien; with kBackslashEscapes a\b also becomes a\\b.
    if (c == '\'' || (c == '\\' && quoting == LiteralQuoting::kBackslashEscapes)) {
      quoted.push_back(c);
    }
  }
  std::string result;
  int count = 0;
  size_t from = 0;
  for (size_t at = statement.find(placeholder); at != std::string::npos;
       at = statement.find(placeholder, from)) {
    result.append(statement, from, at - from).append(quoted);
    from = at + placeholder.size();
    ++count;
  }
  // With no occurrence the statement is left exactly as it was.
  if (count == 0) return 0;
  result.append(statement, from, std::string::npos);
  statement = std::move(result);
  return count;
}

bool QuotingMatters(std::string_view statement, std::string_view placeholder,
                    std::string_view value) {
  return value.find('\\') != std::string_view::npos &&
         statement.find(placeholder) != std::string_view::npos;
}
