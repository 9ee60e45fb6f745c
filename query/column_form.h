#pragma once
// How a result column is fetched and which text form its values take, chosen from the
// column's description. Floating point and logical values come typed, since a driver's text
// of them may be rounded (MariaDB gives a FLOAT with six digits) or be no number (a bit as
// its byte); single precision comes as a double, which holds it exactly, since two drivers
// step arrays of SQL_C_FLOAT by 8 bytes. Whole numbers, exact decimals, dates, times,
// identifiers, characters and raw bytes come as the driver's text.
// A driver whose columns may hold values of any storage class (SQLite) gives every value as
// its own text, in which a blob is X'...'. The class of every value is asked of the database
// beside it (stored_classes.h); a date, time or logical column keeps its kind for the
// values of its kind's class (a date's text, a number). Where the class cannot be asked, the
// value comes in raw bytes, so that a stored blob stays a blob, and its text tells its class
// as far as it can.

#include <sql.h>
#include <sqlext.h>

#include <cstddef>

#include "text/field_kind.h"

// What tells the class of a SQLite column's values.
enum class StoredAffinity {
  kDescribed,  // not known: the column's description and the value's text decide
  kNone,       // typeof() beside each value
};

struct ColumnDescription {
  SQLSMALLINT data_type = 0;
  SQLULEN column_size = 0;
  // The radix of column_size for approximate numbers: 2 (bits) or 10 (decimal digits).
  SQLLEN precision_radix = 2;
  // For a driver whose columns hold any storage class.
  StoredAffinity affinity = StoredAffinity::kDescribed;
};

struct ColumnForm {
  FieldKind kind = FieldKind::kText;
  SQLSMALLINT c_type = SQL_C_CHAR;
  // Bytes of a value's buffer, the terminator of SQL_C_CHAR included.
  size_t width = 0;
  // No value of the column can be longer than `width`: typed values, and the driver's text
  // of whole numbers, dates and times where the column holds only its declared class.
  bool bounded = false;
  // SQLite: the class of each value comes beside it, as typeof() names it.
  bool class_beside = false;
};

// The form of a column described as `column`; `stored_classes` for a driver whose columns
// hold values of any storage class.
ColumnForm ChooseColumnForm(const ColumnDescription& column, bool stored_classes);
