/*
 * Quoted escapes the value once per call, and ReplacePlaceholder splices that one result between
 * the untouched stretches of the statement. RulesMatter is a cheap pre-check that never quotes
 * anything.
 */
#include "text/placeholder.h"

#include <algorithm>

namespace {

// The value as it stands inside a literal; `invalid` tells whether a byte had to be taken
// on its own because no character of the set starts with it.
std::string Quoted(std::string_view value, const LiteralRules& rules, bool& invalid) {
  std::string quoted;
  quoted.reserve(value.size());
  invalid = false;
  for (size_t at = 0; at < value.size();) {
    size_t length = CharacterLength(rules.character_set, value.substr(at));
    if (length == 0) {
      invalid = true;
      length = 1;
    }
    const char c = value[at];
    quoted.append(value, at, length);
    // Only a one-byte character is doubled; a quote or backslash byte inside a longer character
    // belongs to that character and stays single.
    if (length == 1 && (c == '\'' || (c == '\\' && rules.backslash_escapes))) quoted.push_back(c);
    at += length;
  }
  return quoted;
}

}  // namespace

Substitution ReplacePlaceholder(std::string& statement, std::string_view placeholder,
                                std::string_view value, const LiteralRules& rules) {
  Substitution substitution;
  if (placeholder.empty()) return substitution;
  bool invalid = false;
  const std::string quoted = Quoted(value, rules, invalid);
  std::string result;
  size_t from = 0;
  // With placeholder "?v" and quoted value "o''k", the statement "a?vb?v" becomes "ao''kbo''k"
  // with count 2.
  for (size_t at = statement.find(placeholder); at != std::string::npos;
       at = statement.find(placeholder, from)) {
    result.append(statement, from, at - from).append(quoted);
    from = at + placeholder.size();
    ++substitution.count;
  }
  // With no occurrence the statement stays as it was, and invalid stays false even for a bad
  // value.
  if (substitution.count == 0) return substitution;
  result.append(statement, from, std::string::npos);
  statement = std::move(result);
  substitution.invalid = invalid;
  return substitution;
}

bool RulesMatter(std::string_view statement, std::string_view placeholder, std::string_view value) {
  const bool may_need_rules = std::any_of(value.begin(), value.end(), [](char c) {
    return c == '\\' || static_cast<unsigned char>(c) >= 0x80;
  });
  return may_need_rules && statement.find(placeholder) != std::string_view::npos;
}
