/*
 * Turns one fetched cell into its text according to the column's form: by the value's stored class
 * beside it, as raw bytes, as a converted double or bit, or by the driver's text.
 */
#include "query/field_text.h"

#include <cstring>

#include "text/driver_text.h"

std::string_view FormFieldText(const ColumnForm& form, const ValueText& value_text,
                               const Cell& cell, const Cell& class_cell, std::string& scratch) {
  if (cell.null) return {};
  const std::string_view bytes(cell.data, cell.length);
  scratch.clear();
  if (form.class_beside) {
    const StoredClass stored =
        class_cell.null ? StoredClass::kNull
                        : StoredClassNamed(std::string_view(class_cell.data, class_cell.length));
    return FormStoredValue(stored, form.kind, bytes, value_text, scratch);
  }
  if (form.kind == FieldKind::kText || form.kind == FieldKind::kBinary) return bytes;
  switch (form.c_type) {
    case SQL_C_DOUBLE: {
      SQLDOUBLE value;
      // memcpy reads the double from the cell's bytes without relying on their alignment.
      std::memcpy(&value, cell.data, sizeof value);
      // A single-precision value comes widened, which is exact.
      if (form.kind == FieldKind::kSingle) {
        value_text.AppendSingle(static_cast<float>(value), scratch);
      } else {
        value_text.AppendDouble(value, scratch);
      }
      return scratch;
    }
    case SQL_C_BIT: value_text.AppendBoolean(cell.data[0] != 0, scratch); return scratch;
    default: return FormDriverText(form.kind, bytes, value_text, scratch);
  }
}
