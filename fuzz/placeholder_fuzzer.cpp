// Fuzz target of the placeholder rule. The input's first line is the value, the rest the
// statement. For every character set, with and without backslash escapes, the result is
// checked against a plain left-to-right rebuild of the statement, and a valid value is read
// back out of a literal the way the server reads it: the literal must end exactly at its
// closing quote and give the value back byte for byte.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "text/placeholder.h"

namespace {

constexpr CharacterSet kSets[] = {CharacterSet::kAsciiStandsAlone,
                                  CharacterSet::kBig5,
                                  CharacterSet::kShiftJis,
                                  CharacterSet::kGbk,
                                  CharacterSet::kGb18030,
                                  CharacterSet::kUhc,
                                  CharacterSet::kJohab,
                                  CharacterSet::kUnknown};

// Compares character by character, so it does not share string::find with the rule.
bool StartsAt(std::string_view text, size_t at, std::string_view placeholder) {
  if (text.size() - at < placeholder.size()) return false;
  for (size_t i = 0; i < placeholder.size(); ++i) {
    if (text[at + i] != placeholder[i]) return false;
  }
  return true;
}

// Reads the string literal that begins with the quote at `text[0]` as the server does:
// character by character, a doubled quote as one quote, and, with escapes, a backslash
// taking the character after it. The literal's text, and in `end` the index just behind
// its closing quote; nothing when the literal does not end.
std::optional<std::string> ReadLiteral(std::string_view text, const LiteralRules& rules,
                                       size_t& end) {
  std::string read;
  size_t at = 1;
  while (at < text.size()) {
    size_t length = CharacterLength(rules.character_set, text.substr(at));
    if (length == 0) length = 1;
    const char c = text[at];
    if (length == 1 && c == '\'') {
      if (at + 1 < text.size() && text[at + 1] == '\'') {
        read.push_back('\'');
        at += 2;
        continue;
      }
      end = at + 1;
      return read;
    }
    if (length == 1 && c == '\\' && rules.backslash_escapes) {
      if (++at == text.size()) return std::nullopt;
      length = CharacterLength(rules.character_set, text.substr(at));
      if (length == 0) length = 1;
    }
    read.append(text.substr(at, length));
    at += length;
  }
  return std::nullopt;
}

bool ValidIn(std::string_view value, CharacterSet set) {
  for (size_t at = 0; at < value.size();) {
    const size_t length = CharacterLength(set, value.substr(at));
    if (length == 0) return false;
    at += length;
  }
  return true;
}

// Returns the substituted statement.
std::string CheckPlaceholder(std::string_view statement, std::string_view placeholder,
                             std::string_view value, const LiteralRules& rules) {
  std::string literal = "'";
  std::string single(placeholder);
  const Substitution alone = ReplacePlaceholder(single, placeholder, value, rules);
  FUZZ_CHECK(alone.count == 1);
  literal.append(single).append("'");
  const bool valid = ValidIn(value, rules.character_set);
  FUZZ_CHECK(alone.invalid == !valid);
  if (valid) {
    size_t end = 0;
    const std::optional<std::string> read = ReadLiteral(literal, rules, end);
    FUZZ_CHECK(read.has_value());
    FUZZ_CHECK(end == literal.size());
    FUZZ_CHECK(*read == value);
  }

  std::string expected;
  int occurrences = 0;
  for (size_t at = 0; at < statement.size();) {
    if (StartsAt(statement, at, placeholder)) {
      expected += single;
      at += placeholder.size();
      ++occurrences;
    } else {
      expected += statement[at++];
    }
  }
  std::string result(statement);
  const Substitution substitution = ReplacePlaceholder(result, placeholder, value, rules);
  FUZZ_CHECK(substitution.count == occurrences);
  FUZZ_CHECK(substitution.invalid == (occurrences > 0 && !valid));
  FUZZ_CHECK(result == expected);

  // Putting the placeholder in for itself finds the same occurrences and changes nothing.
  std::string same(statement);
  const Substitution itself = ReplacePlaceholder(same, placeholder, placeholder, rules);
  FUZZ_CHECK(itself.count == occurrences && !itself.invalid);
  FUZZ_CHECK(same == statement);
  return result;
}

void CheckAllRules(std::string_view statement, std::string_view placeholder,
                   std::string_view value) {
  std::string by_default(statement);
  ReplacePlaceholder(by_default, placeholder, value);
  const bool matters = RulesMatter(statement, placeholder, value);
  for (CharacterSet set : kSets) {
    for (bool escapes : {false, true}) {
      const LiteralRules rules{escapes, set, "fuzz"};
      const std::string result = CheckPlaceholder(statement, placeholder, value, rules);
      // Only a value that the rules can matter for is ever written otherwise.
      if (!matters) FUZZ_CHECK(result == by_default);
      if (set == CharacterSet::kAsciiStandsAlone && !escapes) FUZZ_CHECK(result == by_default);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t end = input.find('\n');
  std::string_view value = input.substr(0, end);
  std::string_view statement =
      end == std::string_view::npos ? std::string_view() : input.substr(end + 1);

  CheckAllRules(statement, "$parm01", value);
  // The list values' placeholder follows the same rule.
  CheckAllRules(statement, "$parm02", value);
  return 0;
}
