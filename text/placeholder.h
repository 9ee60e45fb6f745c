#pragma once
// Placeholders in statements: every occurrence of the exact, case-sensitive placeholder
// is replaced by the value, written so that it cannot end the string literal it stands in:
// each single quote doubled, and each backslash as well where the server reads backslashes
// as escapes, character by character in the connection's character set. The scan runs left
// to right over the original text; inserted text is never searched again.

#include <string>
#include <string_view>

#include "text/literal_rules.h"

struct Substitution {
  int count = 0;  // the occurrences replaced
  // The value is no valid text in the character set, so the server might read its bytes
  // as other characters than the quoting did. The statement then holds the value quoted
  // byte by byte, to be shown, and must not be run.
  bool invalid = false;
};

Substitution ReplacePlaceholder(std::string& statement, std::string_view placeholder,
                                std::string_view value, const LiteralRules& rules = {});

// Whether the connection's rules can change the outcome: the statement holds the
// placeholder, and the value a backslash or a byte of 0x80 or above.
bool RulesMatter(std::string_view statement, std::string_view placeholder, std::string_view value);
