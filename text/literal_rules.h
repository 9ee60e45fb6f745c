#pragma once
// How a server reads the string literals of a connection, made from the server's own words
// for it: PostgreSQL's standard_conforming_strings and client_encoding, MySQL's and
// MariaDB's sql_mode (NO_BACKSLASH_ESCAPES) and character_set_client, each with the length
// in bytes of the longest character of that set. Other database systems read literals by
// the standard's rules, the default. Asking the server is the query layer's
// (query/server_literal_rules.h).

#include <string>
#include <string_view>

#include "text/character_set.h"

struct LiteralRules {
  bool backslash_escapes = false;  // a backslash escapes the character after it
  CharacterSet character_set = CharacterSet::kAsciiStandsAlone;
  std::string character_set_name;  // as the server calls it
};

// When the server cannot tell: the worst, backslashes escape and only ASCII bytes are
// characters.
LiteralRules UnknownLiteralRules();

LiteralRules PostgresLiteralRules(std::string_view standard_conforming_strings,
                                  std::string_view client_encoding, std::string_view max_length);

LiteralRules MariaLiteralRules(std::string_view sql_mode, std::string_view character_set_client,
                               std::string_view max_length);
