// Fuzz target of the placeholder rule. The input's first line is the value, the rest the
// statement. The result is checked, in both literal quotings, against a plain left-to-right
// rebuild of the statement.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "query/placeholder.h"

namespace {

std::string DoubleQuotes(std::string_view value, LiteralQuoting quoting) {
  std::string doubled;
  for (char c : value) {
    doubled += c;
    if (c == '\'' || (c == '\\' && quoting == LiteralQuoting::kBackslashEscapes)) doubled += c;
  }
  return doubled;
}

// Compares character by character, so it does not share string::find with the rule.
bool StartsAt(std::string_view text, size_t at, std::string_view placeholder) {
  if (text.size() - at < placeholder.size()) return false;
  for (size_t i = 0; i < placeholder.size(); ++i) {
    if (text[at + i] != placeholder[i]) return false;
  }
  return true;
}

// Returns the substituted statement.
std::string CheckPlaceholder(std::string_view statement, std::string_view placeholder,
                             std::string_view value, LiteralQuoting quoting) {
  std::string doubled = DoubleQuotes(value, quoting);
  std::string expected;
  int occurrences = 0;
  for (size_t at = 0; at < statement.size();) {
    if (StartsAt(statement, at, placeholder)) {
      expected += doubled;
      at += placeholder.size();
      ++occurrences;
    } else {
      expected += statement[at++];
    }
  }

  std::string result(statement);
  int count = ReplacePlaceholder(result, placeholder, value, quoting);
  FUZZ_CHECK(count == occurrences);
  FUZZ_CHECK(result.size() == statement.size() + static_cast<size_t>(count) * doubled.size() -
                                  static_cast<size_t>(count) * placeholder.size());
  FUZZ_CHECK(result == expected);

  // Putting the placeholder in for itself finds the same occurrences and changes nothing.
  std::string same(statement);
  FUZZ_CHECK(ReplacePlaceholder(same, placeholder, placeholder, quoting) == occurrences);
  FUZZ_CHECK(same == statement);
  return result;
}

void CheckBothQuotings(std::string_view statement, std::string_view placeholder,
                       std::string_view value) {
  std::string standard = CheckPlaceholder(statement, placeholder, value, LiteralQuoting::kStandard);
  std::string escaped =
      CheckPlaceholder(statement, placeholder, value, LiteralQuoting::kBackslashEscapes);
  FUZZ_CHECK((standard != escaped) == QuotingMatters(statement, placeholder, value));
  std::string by_default(statement);
  ReplacePlaceholder(by_default, placeholder, value);
  FUZZ_CHECK(by_default == standard);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t end = input.find('\n');
  std::string_view value = input.substr(0, end);
  std::string_view statement =
      end == std::string_view::npos ? std::string_view() : input.substr(end + 1);

  CheckBothQuotings(statement, "$parm01", value);
  // The list values' placeholder follows the same rule.
  CheckBothQuotings(statement, "$parm02", value);
  return 0;
}
