#pragma once
// What decides, on an open connection, how a value is kept inside a string literal, asked
// of the server once the connection is made: PostgreSQL's standard_conforming_strings and
// client_encoding, MySQL's and MariaDB's sql_mode and character_set_client, each with the
// longest character of the set; what they mean is text/literal_rules.h's. Other database
// systems read literals by the standard's rules.

#include "query/driver_profile.h"
#include "query/odbc_handle.h"
#include "text/literal_rules.h"

// When the server refuses the question, the rules assume the worst: backslashes escape, and
// only ASCII bytes are characters. A failure of the connection or of the server rather than
// of the question (failure_class.h, by the rules of `driver`) throws EDatabaseError of
// `operation` with the driver's diagnostics.
LiteralRules AskLiteralRules(const OdbcHandle& connection, const DriverRow& driver,
                             const char* operation);
