#pragma once
// The text of one value of a result, formed from what the fetch left of it: its cell, and
// for a column of values of any storage class the cell of the value's class. A function of
// these alone, so that the thread that fetches and a thread that builds row lines form
// every value alike (query.h, app/row_text_worker.h).

#include <string>
#include <string_view>

#include "query/column_form.h"
#include "query/rowset.h"
#include "text/value_text.h"

// The value of `cell` in the form of `form`: the empty text for NULL. The view points into
// the cell's bytes or into `scratch`, which it overwrites.
std::string_view FormFieldText(const ColumnForm& form, const ValueText& value_text,
                               const Cell& cell, const Cell& class_cell, std::string& scratch);
