#pragma once
// Placeholders in statements: every occurrence of the exact, case-sensitive placeholder
// is replaced by the value with each single quote doubled, so that the value cannot end
// the string literal it stands in. The scan runs left to right over the original text;
// inserted text is never searched again.

#include <string>
#include <string_view>

// How the database reads a backslash inside a string literal.
enum class LiteralQuoting {
  kStandard,          // as any other character
  kBackslashEscapes,  // as an escape character, so a value's backslashes are doubled too
};

// The number of occurrences replaced in `statement`.
int ReplacePlaceholder(std::string& statement, std::string_view placeholder, std::string_view value,
                       LiteralQuoting quoting = LiteralQuoting::kStandard);

// Whether the quoting can change the outcome: the statement holds the placeholder and the
// value a backslash.
bool QuotingMatters(std::string_view statement, std::string_view placeholder,
                    std::string_view value);
