#pragma once
// Whether a PostgreSQL statement text holds a COPY command whose data travel through the
// client (COPY ... FROM STDIN, COPY ... TO STDOUT). The server answers such a command with
// its copy protocol instead of a result, which psqlODBC does not speak: it waits for ever
// for the end of a result (its simple-query path, taken when it prepares nothing on the
// server and for a text of several commands) or drops the connection. The text is read as
// the server's lexer reads it: blanks, "--" and nested "/* */" comments, string literals
// ('...' with '' inside, E'...' and, under the connection's rules, '...' with backslash
// escapes), quoted names ("..."), dollar quotes ($tag$...$tag$), commands separated by ';'.
// Of a COPY command only the first FROM or TO outside parentheses counts: the word after it
// names the client's end or a file, a program, a table column list never being there.

#include <string_view>

#include "text/literal_rules.h"

bool CopiesThroughClient(std::string_view statement, const LiteralRules& rules);
