#pragma once
// Row lines: the field texts of a row, each in double quotes, separated by commas, byte for
// byte (nothing inside a text is escaped or removed).

#include <string>
#include <string_view>

// Appends '"', `value` and '",' to `line`.
void AddQuoted(std::string& line, std::string_view value);

// Removes the comma behind the last field; a line without fields stays empty.
void FinishRowLine(std::string& line);
