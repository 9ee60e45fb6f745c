#pragma once
// The rows of a result as the driver delivers them. Every column is bound to a buffer of its
// own, so that one driver call (SQLFetch) brings a whole rowset. A rowset holds more than one
// row when no value can be longer than its buffer, or when the driver is one that reads a
// row of a rowset right after positioning on it (driver_profile.h). Otherwise rows come one at
// a time. A value longer than its buffer is read once more, whole, with SQLGetData, which
// reads a bound column from its start (in a rowset after SQLSetPos has positioned on its
// row), and must be the value the buffer began: its length and its first bytes; the column
// then gets a larger buffer for the rows that follow, up to a limit. A driver that cannot
// read a bound column with SQLGetData leaves the columns of unknown length unbound, and they
// are read with SQLGetData only. No value is ever cut. Other drivers never position within a
// rowset: one was seen to give another row's value and to skip or repeat rows after it.
// Drivers were seen to step the rows of an array by another width than the tool's, writing
// other rows' values into a row's place and beyond the array. So every array has a guard
// behind it, wide enough for any fixed-size value, which must stay as it was filled; and
// before each rowset every place is filled with a pattern that the driver must overwrite
// where it delivers a value (a text's terminator, a number that no driver makes). A driver
// that misses either fails the fetch with a database error that ends the run.

#include <sql.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "query/column_form.h"
#include "query/driver_profile.h"
#include "query/odbc_handle.h"

// One value of the current rowset: the driver's bytes (text without its terminator) or its
// typed value; valid until the next fetch.
struct Cell {
  bool null = true;
  const char* data = nullptr;
  size_t length = 0;
};

class Rowset {
 public:
  Rowset() = default;
  Rowset(const Rowset&) = delete;
  Rowset& operator=(const Rowset&) = delete;

  // Binds the columns of the executed `statement` in `forms`: `rows` rows per fetch when
  // every column is bounded, else one. The statement handle must outlive the binding.
  void Bind(const OdbcHandle& statement, const std::vector<ColumnForm>& forms,
            const DriverProfile& profile, SQLULEN rows);
  // Fetches the next rowset: the number of its rows, 0 at the end of the result. Throws
  // EDatabaseError with `operation`.
  size_t Fetch(const char* operation);
  Cell Value(size_t row, size_t column) const {
    const Column& c = columns_[column];
    const Whole& whole = c.wholes[row];
    if (whole.read) return {whole.null, whole.bytes.get(), whole.length};
    const SQLLEN indicator = c.indicators[row];
    if (indicator == SQL_NULL_DATA) return {};
    return {false, c.buffer.get() + row * c.width,
            IsBytes(c.form) ? static_cast<size_t>(indicator) : c.width};
  }
  // Values that come as the driver's bytes rather than typed.
  static bool IsBytes(const ColumnForm& form) {
    return form.c_type == SQL_C_CHAR || form.c_type == SQL_C_BINARY;
  }

 private:
  // A value read whole with SQLGetData.
  struct Whole {
    bool read = false;
    bool null = false;
    std::unique_ptr<char[]> bytes;
    size_t capacity = 0;
    size_t length = 0;
  };
  struct Column {
    ColumnForm form;
    bool bound = true;
    size_t width = 0;
    std::unique_ptr<char[]> buffer;        // one value of `width` bytes per row, then the guard
    std::unique_ptr<SQLLEN[]> indicators;  // one per row, then as many for the guard
    // The values of the rowset read with SQLGetData, one per row.
    std::vector<Whole> wholes;
    // The width that the values of the last rowset asked for, given before the next fetch.
    size_t wanted_width = 0;
  };

  void BindBuffer(SQLUSMALLINT number, Column& column, size_t width, const char* operation);
  bool Cut(const Column& column, SQLLEN indicator) const;
  // Reads the values of the `rows` rows that did not fit their buffers, positioning on each
  // row that has one.
  void ReadCutValues(size_t rows, const char* operation);
  // Fills every place of the next rowset with the pattern; checks after the fetch that the
  // driver wrote each of the `rows` rows in its place and nothing into the guards.
  void MarkPlaces();
  void CheckPlaces(size_t rows, const char* operation) const;
  void CheckGuards(const char* operation) const;
  void ReadUnbound(SQLUSMALLINT number, Column& column);
  // Reads the value of `row` in column `number` whole into the column's `wholes[row]`.
  void ReadWhole(SQLUSMALLINT number, const Column& column, SQLLEN bound_indicator, size_t row);
  static void Reserve(Whole& whole, size_t filled, size_t size);
  // The next width of a column whose values needed `needed` bytes.
  static size_t GrownWidth(const Column& column, size_t needed);

  const OdbcHandle* statement_ = nullptr;
  std::vector<Column> columns_;
  SQLULEN rows_ = 1;
  // The driver reads a row of a rowset right after SQLSetPos positions on it.
  bool positioned_reads_ = false;
  SQLULEN fetched_ = 0;
  std::vector<SQLUSMALLINT> row_status_;
};
