#pragma once
// The message block of a database error: "Exception bei Datenbank <operation>", the
// statement text (every line followed by CR LF), the error's message and an empty line.

#include <string>
#include <string_view>

std::string DatabaseErrorBlock(std::string_view operation, std::string_view statement_text,
                               std::string_view message);
