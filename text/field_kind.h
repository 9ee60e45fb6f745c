#pragma once
// The kinds of column values that have text forms of their own: how a column's values are
// written (driver_text.h, value_text.h). Which kind a result column is, the query chooses
// from its description (query/column_form.h).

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
  kTimestamp,
  // A UUID: the driver's text with the lower-case digits that the database writes.
  kGuid,
  // SQLite, no affinity: each value in the form of the storage class given beside it.
  kAnyClass
};
