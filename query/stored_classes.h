#pragma once
// SQLite keeps a value of any storage class in any column, and its driver hands every value
// over as text, a blob as X'...': the class of a value is lost on the way. Nor does a column's
// declared type tell it: the driver describes a column by the declared type of the table
// column it comes from, also under an alias, through a view or a subquery, and in a UNION
// for the values of every branch, and the values of a branch, a view or an expression need
// not have that type's affinity. So the tool asks SQLite for the class of every value: the
// statement runs inside a WITH clause that gives its columns in their order and after them
// one column of the typeof() names of the row's values, one behind the other.
// The statement's columns come out of a subquery that SQLite cannot merge into the outer
// query (it has an OFFSET), which it runs as a coroutine: each value is evaluated once, and
// its class is that of the value written (random(), a correlated subquery), and the rows
// still come one by one.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// `statement`, of `columns` result columns, inside a WITH clause that gives them in their
// order and after them one text of the typeof() names of those in `asked` (not empty), in
// their order.
// What follows the statement's last token (a `;`, comments, an open comment) is left out.
std::string WithStoredClasses(std::string_view statement, size_t columns,
                              const std::vector<size_t>& asked);

// The `count` names that the wrapper's column of classes holds one behind the other;
// nothing when it holds anything else.
std::optional<std::vector<std::string_view>> SplitStoredClasses(std::string_view names,
                                                                size_t count);

// The longest text the column of classes of `count` columns can hold.
size_t StoredClassesWidth(size_t count);
