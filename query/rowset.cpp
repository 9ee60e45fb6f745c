#include "query/rowset.h"

#include <sqlext.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "query/call_watch.h"
#include "query/database_error.h"
#include "query/driver_call.h"

namespace {

// A column whose values outgrow their buffer gets a larger one, up to this size; longer
// values always come through SQLGetData.
constexpr size_t kMaximumWidth = 64 * 1024;

// The guard behind an array: room for a driver that steps its rows by up to this many bytes
// more than the tool's width (no fixed-size C type is wider), so that even such a driver
// writes into the tool's own memory, where the guard shows it.
constexpr size_t kGuardPerRow = 16;
constexpr unsigned char kPattern = 0xA5;
// The pattern as an indicator: negative, neither SQL_NULL_DATA nor SQL_NO_TOTAL.
const SQLLEN kIndicatorPattern = [] {
  SQLLEN value;
  std::memset(&value, kPattern, sizeof value);
  return value;
}();
// A signalling NaN with a payload that no driver's conversion makes.
constexpr uint64_t kDoublePattern = 0x7FF4A5A5A5A5A5A5;

size_t Terminator(const ColumnForm& form) { return form.c_type == SQL_C_CHAR ? 1 : 0; }

// A value that cannot be had whole: never written cut.
[[noreturn]] void ThrowNotWhole(size_t column, const char* operation) {
  throw EDatabaseError("Spalte " + std::to_string(column + 1) + ": Wert nicht vollstaendig lesbar",
                       operation);
}

// A driver that writes where it must not, or not where it must: none of its values can be
// trusted, and the run ends.
[[noreturn]] void ThrowOutsideGuard(size_t column, const char* operation) {
  throw EDatabaseError("Spalte " + std::to_string(column + 1) +
                           ": Der ODBC-Treiber schreibt ausserhalb des Puffers der Spalte",
                       operation, {}, true);
}

[[noreturn]] void ThrowOtherValue(size_t column, size_t row, const char* operation) {
  throw EDatabaseError("Spalte " + std::to_string(column + 1) +
                           ": Der ODBC-Treiber liest in Zeile " + std::to_string(row + 1) +
                           " des Blocks einen anderen Wert nach",
                       operation, {}, true);
}

[[noreturn]] void ThrowMisplaced(size_t column, size_t row, const char* operation) {
  throw EDatabaseError("Spalte " + std::to_string(column + 1) + ": Der ODBC-Treiber hat Zeile " +
                           std::to_string(row + 1) + " des Blocks nicht an ihre Stelle geschrieben",
                       operation, {}, true);
}

// Whether the `size` bytes at `bytes` all hold the pattern.
bool KeepsPattern(const void* bytes, size_t size) {
  static const std::vector<unsigned char> pattern(4096, kPattern);
  const unsigned char* at = static_cast<const unsigned char*>(bytes);
  for (; size > pattern.size(); size -= pattern.size(), at += pattern.size()) {
    if (std::memcmp(at, pattern.data(), pattern.size()) != 0) return false;
  }
  return std::memcmp(at, pattern.data(), size) == 0;
}

}  // namespace

void Rowset::Bind(const OdbcHandle& statement, const std::vector<ColumnForm>& forms,
                  const DriverProfile& profile, SQLULEN rows) {
  statement_ = &statement;
  const SQLHSTMT handle = statement.get();
  const bool bounded =
      std::all_of(forms.begin(), forms.end(), [](const ColumnForm& form) { return form.bounded; });
  positioned_reads_ = profile.positioned_reads;
  const SQLULEN wanted = bounded || positioned_reads_ ? std::max<SQLULEN>(rows, 1) : 1;
  SQLULEN taken = 0;
  {
    DriverCall call("Open");
    // A binding that stays is one of a column behind this result's, which the driver never
    // writes, or one that the binding below replaces.
    SQLFreeStmt(handle, SQL_UNBIND);
    if (!SQL_SUCCEEDED(SQLSetStmtAttr(handle, SQL_ATTR_ROW_ARRAY_SIZE,
                                      reinterpret_cast<SQLPOINTER>(wanted), 0))) {
      SQLSetStmtAttr(handle, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
    }
    // The driver may have taken another size than the one asked for (01S02).
    if (!SQL_SUCCEEDED(SQLGetStmtAttr(handle, SQL_ATTR_ROW_ARRAY_SIZE, &taken, 0, nullptr))) {
      taken = 1;
    }
  }
  rows_ = std::max<SQLULEN>(taken, 1);
  // Values that may be longer than their buffers can be read again only in single rows,
  // unless the driver positions within a rowset.
  if (rows_ > 1 && !bounded && !positioned_reads_) {
    throw EDatabaseError("Der Treiber liefert Bloecke von " + std::to_string(rows_) +
                             " Zeilen statt einzelner Zeilen",
                         "Open");
  }
  row_status_.assign(rows_, SQL_ROW_SUCCESS);
  // Only a rowset of several rows is counted and its rows' states read: without them its
  // rows could not be told, and a result would lose rows or repeat them.
  for (const auto& [attribute, place] :
       {std::pair<SQLINTEGER, SQLPOINTER>{SQL_ATTR_ROWS_FETCHED_PTR, &fetched_},
        {SQL_ATTR_ROW_STATUS_PTR, row_status_.data()}}) {
    SQLRETURN rc;
    {
      DriverCall call("Open");
      rc = SQLSetStmtAttr(handle, attribute, place, 0);
    }
    if (rows_ > 1) CheckOdbc(rc, statement, "Open");
  }
  columns_.clear();
  columns_.resize(forms.size());
  // Without SQL_GD_ANY_COLUMN, SQLGetData reads only the columns behind the last bound one.
  bool unbound_before = false;
  for (size_t i = 0; i < forms.size(); ++i) {
    Column& column = columns_[i];
    column.form = forms[i];
    column.bound = (profile.get_data_bound || column.form.bounded) &&
                   (profile.get_data_any_column || !unbound_before);
    unbound_before = unbound_before || !column.bound;
    column.wholes.resize(rows_);
    column.indicators = std::make_unique<SQLLEN[]>(2 * rows_);
    std::fill_n(column.indicators.get() + rows_, rows_, kIndicatorPattern);
    BindBuffer(static_cast<SQLUSMALLINT>(i + 1), column, column.form.width, "Open");
  }
}

void Rowset::BindBuffer(SQLUSMALLINT number, Column& column, size_t width, const char* operation) {
  column.width = width;
  const size_t values = rows_ * width;
  column.buffer = std::make_unique_for_overwrite<char[]>(values + rows_ * kGuardPerRow);
  std::memset(column.buffer.get() + values, kPattern, rows_ * kGuardPerRow);
  if (!column.bound) return;
  SQLRETURN rc;
  {
    DriverCall call(operation);
    rc = SQLBindCol(statement_->get(), number, column.form.c_type, column.buffer.get(),
                    static_cast<SQLLEN>(width), column.indicators.get());
  }
  CheckOdbc(rc, *statement_, operation);
}

bool Rowset::Cut(const Column& column, SQLLEN indicator) const {
  if (!IsBytes(column.form) || indicator == SQL_NULL_DATA) return false;
  return indicator == SQL_NO_TOTAL ||
         static_cast<size_t>(indicator) > column.width - Terminator(column.form);
}

void Rowset::MarkPlaces() {
  for (Column& column : columns_) {
    // MariaDB's driver writes the indicator of a bit only when it is NULL: a typed value
    // counts as there unless the driver says otherwise.
    if (!IsBytes(column.form)) std::fill_n(column.indicators.get(), rows_, SQLLEN{0});
    if (rows_ == 1 || !column.bound) continue;
    std::fill_n(column.indicators.get(), rows_, IsBytes(column.form) ? kIndicatorPattern : 0);
    char* values = column.buffer.get();
    std::memset(values, kPattern, rows_ * column.width);
    if (column.form.c_type == SQL_C_DOUBLE) {
      for (size_t row = 0; row < rows_; ++row) {
        std::memcpy(values + row * column.width, &kDoublePattern, sizeof kDoublePattern);
      }
    }
  }
}

void Rowset::CheckPlaces(size_t rows, const char* operation) const {
  for (size_t i = 0; i < columns_.size(); ++i) {
    const Column& column = columns_[i];
    if (!column.bound) continue;
    for (size_t row = 0; row < rows; ++row) {
      const SQLLEN indicator = column.indicators[row];
      if (indicator == SQL_NULL_DATA) continue;
      const char* place = column.buffer.get() + row * column.width;
      bool placed = false;
      switch (column.form.c_type) {
        // A text ends with its terminator where its length says; a cut one is told below.
        case SQL_C_CHAR:
          placed = indicator == SQL_NO_TOTAL ||
                   (indicator >= 0 &&
                    (static_cast<size_t>(indicator) >= column.width || place[indicator] == '\0'));
          break;
        case SQL_C_DOUBLE:
          placed = (indicator == 0 || indicator == sizeof(SQLDOUBLE)) &&
                   std::memcmp(place, &kDoublePattern, sizeof kDoublePattern) != 0;
          break;
        case SQL_C_BIT:
          placed =
              (indicator == 0 || indicator == sizeof(SQLCHAR)) && (place[0] == 0 || place[0] == 1);
          break;
        default: placed = indicator >= 0 || indicator == SQL_NO_TOTAL;
      }
      if (!placed) ThrowMisplaced(i, row, operation);
    }
  }
}

void Rowset::CheckGuards(const char* operation) const {
  for (size_t i = 0; i < columns_.size(); ++i) {
    const Column& column = columns_[i];
    if (!KeepsPattern(column.buffer.get() + rows_ * column.width, rows_ * kGuardPerRow) ||
        !KeepsPattern(column.indicators.get() + rows_, rows_ * sizeof(SQLLEN))) {
      ThrowOutsideGuard(i, operation);
    }
  }
}

size_t Rowset::Fetch(const char* operation) {
  // The last rowset's cells are done with: a column whose values outgrew it gets its larger
  // buffer now.
  for (size_t i = 0; i < columns_.size(); ++i) {
    Column& column = columns_[i];
    if (column.wanted_width > column.width) {
      BindBuffer(static_cast<SQLUSMALLINT>(i + 1), column, column.wanted_width, operation);
    }
    for (Whole& whole : column.wholes) whole.read = false;
  }
  MarkPlaces();
  SQLRETURN rc;
  {
    DriverCall call(operation);
    rc = SQLFetch(statement_->get());
  }
  CheckGuards(operation);
  if (rc == SQL_NO_DATA) return 0;
  CheckOdbc(rc, *statement_, operation);
  if (rows_ > 1) {
    const size_t rows = std::min<size_t>(fetched_, rows_);
    for (size_t row = 0; row < rows; ++row) {
      if (row_status_[row] == SQL_ROW_ERROR) {
        DriverCall call(operation);
        ThrowIfTimedOut();
        ThrowDiagnostics(SQL_HANDLE_STMT, statement_->get(), operation);
      }
    }
    CheckPlaces(rows, operation);
    ReadCutValues(rows, operation);
    return rows;
  }
  for (size_t i = 0; i < columns_.size(); ++i) {
    Column& column = columns_[i];
    const SQLUSMALLINT number = static_cast<SQLUSMALLINT>(i + 1);
    if (!column.bound) {
      ReadUnbound(number, column);
    } else if (Cut(column, column.indicators[0])) {
      ReadWhole(number, column, column.indicators[0], 0);
      // The following values of the column are likely as long: a buffer that holds them
      // spares the second read. The value of this row is read whole, so the buffer may go.
      column.wanted_width = GrownWidth(column, column.wholes[0].length);
      if (column.wanted_width > column.width) {
        BindBuffer(number, column, column.wanted_width, operation);
      }
    }
  }
  CheckGuards(operation);
  return 1;
}

void Rowset::ReadCutValues(size_t rows, const char* operation) {
  std::vector<size_t> longest(columns_.size(), 0);
  for (size_t row = 0; row < rows; ++row) {
    bool positioned = false;
    for (size_t i = 0; i < columns_.size(); ++i) {
      Column& column = columns_[i];
      const SQLLEN indicator = column.indicators[row];
      if (!Cut(column, indicator)) continue;
      if (!positioned_reads_) ThrowNotWhole(i, operation);
      if (!positioned) {
        SQLRETURN rc;
        {
          DriverCall call(operation);
          rc = SQLSetPos(statement_->get(), static_cast<SQLSETPOSIROW>(row + 1), SQL_POSITION,
                         SQL_LOCK_NO_CHANGE);
        }
        CheckOdbc(rc, *statement_, operation);
        positioned = true;
      }
      ReadWhole(static_cast<SQLUSMALLINT>(i + 1), column, indicator, row);
      const Whole& whole = column.wholes[row];
      // The value must be the one whose start the rowset holds: a driver that positions on
      // another row gives another one. A driver may end a text's start before a character
      // that does not fit whole.
      const char* place = column.buffer.get() + row * column.width;
      const size_t room = column.width - Terminator(column.form);
      const size_t start = Terminator(column.form) == 0 ? room : strnlen(place, room);
      if (whole.null || whole.length < start || std::memcmp(whole.bytes.get(), place, start) != 0) {
        ThrowOtherValue(i, row, operation);
      }
      longest[i] = std::max(longest[i], whole.length);
    }
  }
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (longest[i] > 0) columns_[i].wanted_width = GrownWidth(columns_[i], longest[i]);
  }
}

size_t Rowset::GrownWidth(const Column& column, size_t needed) {
  if (column.width >= kMaximumWidth) return column.width;
  return std::min(kMaximumWidth, std::max(needed + Terminator(column.form), 2 * column.width));
}

void Rowset::ReadUnbound(SQLUSMALLINT number, Column& column) {
  if (IsBytes(column.form)) {
    ReadWhole(number, column, SQL_NO_TOTAL, 0);
    return;
  }
  SQLRETURN rc;
  {
    DriverCall call("Field");
    rc = SQLGetData(statement_->get(), number, column.form.c_type, column.buffer.get(),
                    static_cast<SQLLEN>(column.width), column.indicators.get());
  }
  CheckOdbc(rc, *statement_, "Field");
}

// Reads the value of column `number` whole, in as many pieces as the driver needs. For a
// bound column the driver starts again at the value's beginning; `bound_indicator` is the
// length it gave for the bound buffer, which the whole value must have too.
void Rowset::ReadWhole(SQLUSMALLINT number, const Column& column, SQLLEN bound_indicator,
                       size_t row) {
  Whole& whole = columns_[number - 1].wholes[row];
  const size_t terminator = Terminator(column.form);
  const bool known = bound_indicator >= 0;
  size_t offer = known ? static_cast<size_t>(bound_indicator) + terminator
                       : (column.bound ? 2 : 1) * column.width;
  size_t filled = 0;
  whole.read = true;
  whole.null = false;
  for (bool first = true;; first = false) {
    Reserve(whole, filled, filled + offer);
    SQLLEN indicator = 0;
    SQLRETURN rc;
    {
      DriverCall call("Field");
      rc = SQLGetData(statement_->get(), number, column.form.c_type, whole.bytes.get() + filled,
                      static_cast<SQLLEN>(offer), &indicator);
    }
    if (rc == SQL_NO_DATA) break;
    CheckOdbc(rc, *statement_, "Field");
    if (indicator == SQL_NULL_DATA) {
      whole.null = true;
      break;
    }
    if (first && known && indicator != SQL_NO_TOTAL && indicator != bound_indicator) {
      // After positioning within a rowset, a value of another length is another row's.
      if (rows_ > 1) ThrowOtherValue(number - 1, row, "Field");
      ThrowNotWhole(number - 1, "Field");
    }
    const size_t room = offer - terminator;
    if (indicator != SQL_NO_TOTAL && static_cast<size_t>(indicator) <= room) {
      filled += static_cast<size_t>(indicator);
      break;
    }
    // Cut: keep what came and ask for the rest, whose length the driver told.
    filled += room;
    offer =
        indicator == SQL_NO_TOTAL ? offer * 2 : static_cast<size_t>(indicator) - room + terminator;
  }
  whole.length = filled;
}

void Rowset::Reserve(Whole& whole, size_t filled, size_t size) {
  if (whole.capacity >= size) return;
  const size_t grown = std::max(size, whole.capacity * 2);
  auto larger = std::make_unique_for_overwrite<char[]>(grown);
  std::copy_n(whole.bytes.get(), filled, larger.get());
  whole.bytes = std::move(larger);
  whole.capacity = grown;
}
