#include "query/column_form.h"

#include <algorithm>

namespace {

// The first buffer of a character or binary value: its described width, within limits that
// keep a row's buffers small; longer values come whole through SQLGetData.
constexpr size_t kMinimumWidth = 32;
constexpr size_t kMaximumFirstWidth = 256;
// Room for the driver's text of any whole number, of any date, time or timestamp with
// fraction, zone and era, and of a UUID.
constexpr size_t kNumberTextWidth = 32;
constexpr size_t kCalendarTextWidth = 128;
constexpr size_t kGuidTextWidth = 40;

// A single-precision column: REAL, or FLOAT of at most 24 bits (7 decimal digits).
bool IsSingle(const ColumnDescription& column) {
  if (column.data_type == SQL_REAL) return true;
  if (column.data_type != SQL_FLOAT) return false;
  return column.precision_radix == 10 ? column.column_size <= 7 : column.column_size <= 24;
}

FieldKind KindOf(const ColumnDescription& column) {
  switch (column.data_type) {
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT: return FieldKind::kInteger;
    case SQL_REAL:
    case SQL_FLOAT: return IsSingle(column) ? FieldKind::kSingle : FieldKind::kDouble;
    case SQL_DOUBLE: return FieldKind::kDouble;
    case SQL_DECIMAL:
    case SQL_NUMERIC: return FieldKind::kDecimal;
    case SQL_BIT: return FieldKind::kBit;
    case SQL_TYPE_DATE:
    case SQL_DATE: return FieldKind::kDate;
    case SQL_TYPE_TIME:
    case SQL_TIME: return FieldKind::kTime;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP: return FieldKind::kTimestamp;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: return FieldKind::kBinary;
    case SQL_GUID: return FieldKind::kGuid;
    default: return FieldKind::kText;
  }
}

// A buffer for a value of unknown length.
ColumnForm Open(FieldKind kind, SQLSMALLINT c_type, const ColumnDescription& column) {
  const size_t terminator = c_type == SQL_C_CHAR ? 1 : 0;
  const size_t described =
      static_cast<size_t>(std::min<SQLULEN>(column.column_size, kMaximumFirstWidth));
  return {kind, c_type, std::clamp(described + terminator, kMinimumWidth, kMaximumFirstWidth),
          false};
}

ColumnForm Bounded(FieldKind kind, SQLSMALLINT c_type, size_t width) {
  return {kind, c_type, width, true};
}

// A column of a driver whose columns hold any storage class. Such a driver stores floating
// point in double precision only, and no other numbers than whole and floating-point ones;
// a date, time or logical column keeps its kind, whatever its values.
ColumnForm StoredClassForm(FieldKind kind, const ColumnDescription& column) {
  const bool keeps_kind = kind == FieldKind::kBit || kind == FieldKind::kDate ||
                          kind == FieldKind::kTime || kind == FieldKind::kTimestamp;
  if (column.affinity == StoredAffinity::kNone) {
    // The driver's text, in which a blob is X'...', beside the class of the value.
    ColumnForm form = Open(keeps_kind ? kind : FieldKind::kAnyClass, SQL_C_CHAR, column);
    form.class_beside = true;
    return form;
  }
  if (keeps_kind) return Open(kind, SQL_C_BINARY, column);
  if (kind == FieldKind::kSingle || kind == FieldKind::kDecimal) kind = FieldKind::kDouble;
  return Open(kind, SQL_C_BINARY, column);
}

}  // namespace

ColumnForm ChooseColumnForm(const ColumnDescription& column, bool stored_classes) {
  const FieldKind kind = KindOf(column);
  if (stored_classes) return StoredClassForm(kind, column);
  switch (kind) {
    case FieldKind::kText: return Open(kind, SQL_C_CHAR, column);
    case FieldKind::kBinary: return Open(kind, SQL_C_BINARY, column);
    case FieldKind::kInteger: return Bounded(kind, SQL_C_CHAR, kNumberTextWidth);
    case FieldKind::kDouble: return Bounded(kind, SQL_C_DOUBLE, sizeof(SQLDOUBLE));
    // Of unknown length: PostgreSQL's NUMERIC without a precision has no bound.
    case FieldKind::kDecimal: return Open(kind, SQL_C_CHAR, column);
    case FieldKind::kSingle: return Bounded(kind, SQL_C_DOUBLE, sizeof(SQLDOUBLE));
    case FieldKind::kBit: return Bounded(kind, SQL_C_BIT, sizeof(SQLCHAR));
    case FieldKind::kDate:
    case FieldKind::kTime:
    case FieldKind::kTimestamp: return Bounded(kind, SQL_C_CHAR, kCalendarTextWidth);
    case FieldKind::kGuid: return Bounded(kind, SQL_C_CHAR, kGuidTextWidth);
    case FieldKind::kAnyClass: break;
  }
  return Open(kind, SQL_C_CHAR, column);
}
