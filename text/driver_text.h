#pragma once
// The text form of a value that the driver gives as its own text. An exact decimal is written
// in the general form of ValueText. A date or time text in a date or time column is written
// in the locale's form (calendar_text.h). Otherwise the text tells the class of the value,
// which need not be the class the column was declared with (SQLite keeps any value in any
// column): plain decimal digits are a whole number, a number with a point or an exponent (or
// SQLite's Inf, -Inf) is floating point, anything else is a text or raw bytes. Each value is
// written in the form of its own class:
//   - a whole number as it stands, in every kind of column but a logical one;
//   - floating point in the general form of ValueText;
//   - in a logical column, a number as "Wahr" when it is not zero, as "Falsch" when it is;
//   - anything else byte for byte, as in character and binary columns always.

#include <string>
#include <string_view>

#include "text/field_kind.h"
#include "text/value_text.h"

// The text of the value `text` of a column of `kind`: `text` itself, or `out` holding the
// formatted text.
std::string_view FormDriverText(FieldKind kind, std::string_view text, const ValueText& forms,
                                std::string& out);

// The storage class of a SQLite value, as typeof() names it.
enum class StoredClass { kNull, kInteger, kReal, kText, kBlob };
StoredClass StoredClassNamed(std::string_view name);

// The text of a SQLite value of class `stored` in a column of `kind` whose driver text is
// `text`, in which a blob is X'...' in hexadecimal digits: a whole number as it stands,
// floating point in the general form, a text as it is, a blob as its bytes; in a date or time
// column a text of its kind in the locale's form, in a logical column a number as a logical
// value.
std::string_view FormStoredValue(StoredClass stored, FieldKind kind, std::string_view text,
                                 const ValueText& forms, std::string& out);
