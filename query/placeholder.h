#pragma once
// Placeholders in statements: every occurrence of the exact, case-sensitive placeholder
// is replaced by the value with each single quote doubled, so that the value cannot end
// the string literal it stands in. The scan runs left to right over the original text;
// inserted text is never searched again.

#include <string>
#include <string_view>

// The number of occurrences replaced in `statement`.
int ReplacePlaceholder(std::string& statement, std::string_view placeholder,
                       std::string_view value);
