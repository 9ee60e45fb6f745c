#include "query/stored_classes.h"

#include <array>

#include "base/ascii_case.h"
#include "text/sqlite_statement_end.h"

namespace {

// typeof()'s names; their first letters differ.
constexpr std::array<std::string_view, 5> kClassNames = {"integer", "real", "text", "blob", "null"};
constexpr size_t kLongestClassName = 7;

// A name for the WITH clause that the statement cannot mean: it does not occur in it.
std::string FreshName(std::string_view statement) {
  const std::string upper = AsciiUpper(std::string(statement));
  std::string name = "quarnel_result";
  for (int n = 1; upper.find(AsciiUpper(name)) != std::string::npos; ++n) {
    name = "quarnel_result_" + std::to_string(n);
  }
  return name;
}

// typeof() of the columns asked[from, to), joined in a balanced tree: a chain of `||` over
// a thousand columns would pass SQLite's bound of the depth of an expression.
std::string JoinedClasses(const std::vector<size_t>& asked, size_t from, size_t to) {
  if (to - from == 1) return "typeof(c" + std::to_string(asked[from] + 1) + ")";
  const size_t middle = from + (to - from) / 2;
  return "(" + JoinedClasses(asked, from, middle) + " || " + JoinedClasses(asked, middle, to) + ")";
}

}  // namespace

std::string WithStoredClasses(std::string_view statement, size_t columns,
                              const std::vector<size_t>& asked) {
  std::string names;
  for (size_t i = 0; i < columns; ++i) names += (i == 0 ? "c" : ", c") + std::to_string(i + 1);
  const std::string name = FreshName(statement);
  std::string text = "WITH " + name + "(" + names + ") AS (\r\n";
  text.append(statement.substr(0, SqliteStatementEnd(statement)));
  text += "\r\n) SELECT " + names;
  text += ", " + JoinedClasses(asked, 0, asked.size()) + " FROM (SELECT * FROM " + name +
          " LIMIT -1 OFFSET 0)";
  return text;
}

std::optional<std::vector<std::string_view>> SplitStoredClasses(std::string_view names,
                                                                size_t count) {
  std::vector<std::string_view> classes;
  classes.reserve(count);
  size_t at = 0;
  for (size_t i = 0; i < count; ++i) {
    bool found = false;
    for (std::string_view name : kClassNames) {
      if (names.substr(at, name.size()) != name) continue;
      classes.push_back(names.substr(at, name.size()));
      at += name.size();
      found = true;
      break;
    }
    if (!found) return std::nullopt;
  }
  if (at != names.size()) return std::nullopt;
  return classes;
}

size_t StoredClassesWidth(size_t count) { return count * kLongestClassName; }
