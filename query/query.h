#pragma once
// The query: statement text in lines, prepare, open, and forward reading of the result
// one row at a time. Every value of the current row is fetched typed and given as text
// in the form that ValueText defines.
// A request whose driver call runs out of its bound (call_watch.h) throws ETimeout, also
// when the driver returned after it.

#include <sql.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "query/call_watch.h"
#include "query/database.h"
#include "query/database_error.h"
#include "query/calendar_text.h"
#include "query/odbc_handle.h"
#include "query/value_text.h"

// One column of the current row.
class Field {
 public:
  // The value as text, the empty text for NULL; valid until the query moves on.
  std::string_view Text() const;

 private:
  friend class Query;
  enum class Kind {
    kText,
    kBinary,
    kInteger,
    kUnsigned,
    kDouble,
    kBit,
    kDate,
    kTime,
    kTimestamp
  };

  Kind kind_ = Kind::kText;
  size_t first_piece_ = 0;
  const ValueText* value_text_ = nullptr;
  bool null_ = true;
  // The value is written as the driver's text in bytes_: it has no typed form.
  bool verbatim_ = false;
  int64_t integer_ = 0;
  uint64_t unsigned_ = 0;
  double double_ = 0;
  CalendarValue calendar_;
  // Character and binary values; grown, never cleared, so that rows reuse it.
  std::unique_ptr<char[]> bytes_;
  size_t capacity_ = 0;
  size_t length_ = 0;
  mutable std::string text_;
  mutable bool formatted_ = false;
};

class Query {
 public:
  Query(std::string name, Database& database);

  const std::string Name;
  std::string DatabaseName;

  // Ends the current result; nothing on a closed query.
  void Close();
  void ClearSql();
  void AddSql(const std::string& line);
  bool Prepared() const { return prepared_; }
  // Opens the connection when needed (errors there are thrown at once) and hands the
  // statement to the database; a statement the database rejects is reported by Open.
  void Prepare();
  // Executes the statement and reads its first row. A statement without a result is still
  // executed and then fails. After any failure the query is closed.
  void Open();
  // Stands on the first row: true when there is one. Fails on a closed query.
  bool FindFirst();
  // Moves to the next row: true when there is one.
  bool FindNext();

  int FieldCount() const { return static_cast<int>(fields_.size()); }
  const Field& Fields(int index) const { return fields_[index]; }
  // Every statement line followed by CR LF.
  std::string SqlText() const;

 private:
  void DescribeColumns();
  bool FetchRow(const char* operation);
  void ReadField(SQLUSMALLINT column, Field& field);
  void ReadCalendar(SQLUSMALLINT column, CalendarKind kind, Field& field);
  void ReadBytes(SQLUSMALLINT column, SQLSMALLINT c_type, Field& field);
  [[noreturn]] void ThrowClosed(const char* operation) const;

  Database& database_;
  ValueText value_text_;
  std::vector<std::string> lines_;
  bool prepared_ = false;
  bool active_ = false;
  bool first_row_ = false;
  OdbcHandle statement_;
  // Destroyed before the statement, which a call that runs out of time is cancelled on.
  CancelTarget cancel_target_;
  std::optional<EDatabaseError> prepare_error_;
  std::vector<Field> fields_;
};
