#pragma once
// SQLite keeps a value of any storage class in any column, and its driver hands every value
// over as text, a blob as X'...': the class of a value is lost on the way. Where the column's
// declared type gives it an affinity, the text still tells the class (a number in a column
// of numeric affinity is written as SQLite writes numbers, and a text that looks like one
// would have become one). Where no affinity holds (no declared type, BLOB, an expression,
// an aggregate), the tool asks SQLite for the class of every such value: the statement runs
// inside a WITH clause that gives each of those columns its typeof() beside it.

#include <sql.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "query/column_form.h"

// The affinity that SQLite gives a column declared with `type` (its own rules, in order: INT,
// then CHAR, CLOB or TEXT, then BLOB or no type, then REAL, FLOA or DOUB, else NUMERIC).
StoredAffinity AffinityOfDeclaredType(std::string_view type);

// The affinity of each of the `columns` result columns of the prepared `statement`: that of
// the declared type of the table's column it is, as the catalog gives it, else kNone.
std::vector<StoredAffinity> ResultAffinities(SQLHDBC connection, SQLHSTMT statement,
                                             size_t columns);

// `statement`, of `columns` result columns, inside a WITH clause that gives them in their
// order and after them the typeof() of each column in `asked`.
std::string WithStoredClasses(std::string_view statement, size_t columns,
                              const std::vector<size_t>& asked);
