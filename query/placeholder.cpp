#include "query/placeholder.h"

int ReplacePlaceholder(std::string& statement, std::string_view placeholder,
                       std::string_view value) {
  std::string quoted;
  for (char c : value) {
    quoted.push_back(c);
    if (c == '\'') quoted.push_back('\'');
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
  if (count == 0) return 0;
  result.append(statement, from, std::string::npos);
  statement = std::move(result);
  return count;
}
