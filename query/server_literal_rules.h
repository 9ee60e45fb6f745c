#pragma once
// What decides, on an open connection, how a value is kept inside a string literal, asked
// of the server once the connection is made: PostgreSQL's standard_conforming_strings and
// client_encoding, MySQL's and MariaDB's sql_mode and character_set_client, each with the
// longest character of the set; what they mean is text/literal_rules.h's. Other database
// systems read literals by the standard's rules.

#include "query/odbc_handle.h"
#include "text/literal_rules.h"

// When the server cannot tell, the rules assume the worst: backslashes escape, and only
// ASCII bytes are characters.
LiteralRules AskLiteralRules(const OdbcHandle& connection);
