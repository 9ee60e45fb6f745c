#pragma once
// How a result column is fetched and which text form its values take, chosen from the
// column's description. Floating point and logical values come typed, since a driver's text
// of them may be rounded (MariaDB gives a FLOAT with six digits) or be no number (a bit as
// its byte); whole numbers, exact decimals, dates, times, characters and raw bytes come as
// the driver's text. A driver whose columns may hold values
// of any storage class (SQLite) gives every value as its own text, in raw bytes so that a
// stored blob stays a blob, and the text tells the value's class.

#include <sql.h>
#include <sqlext.h>

#include <cstddef>

enum class FieldKind {
  kText,
  kBinary,
  kInteger,
  kDouble,
  kDecimal,
  kSingle,
  kBit,
  kDate,
  kTime,
  kTimestamp
};

struct ColumnDescription {
  SQLSMALLINT data_type = 0;
  SQLULEN column_size = 0;
  // The radix of column_size for approximate numbers: 2 (bits) or 10 (decimal digits).
  SQLLEN precision_radix = 2;
};

struct ColumnForm {
  FieldKind kind = FieldKind::kText;
  SQLSMALLINT c_type = SQL_C_CHAR;
  // Bytes of a value's buffer, the terminator of SQL_C_CHAR included.
  size_t width = 0;
  // No value of the column can be longer than `width`: typed values, and the driver's text
  // of whole numbers, dates and times where the column holds only its declared class.
  bool bounded = false;
};

// The form of a column described as `column`; `stored_classes` for a driver whose columns
// hold values of any storage class.
ColumnForm ChooseColumnForm(const ColumnDescription& column, bool stored_classes);
