#pragma once
// The query: statement text in lines, prepare, open, and forward reading of the result
// one row at a time. The rows come from the driver in rowsets (rowset.h); every value of
// the current row is given as text in the form that its column's kind and the value's own
// class call for (column_form.h, driver_text.h, value_text.h).
// A request whose driver call runs out of its bound (call_watch.h) throws ETimeout, also
// when the driver returned after it.

#include <sql.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "query/call_watch.h"
#include "query/column_form.h"
#include "query/database.h"
#include "query/database_error.h"
#include "query/odbc_handle.h"
#include "query/rowset.h"
#include "text/value_text.h"

// One column of the current row.
class Field {
 public:
  // The value as text, the empty text for NULL; valid until the query moves on.
  std::string_view Text() const;
  // What the text is formed from (field_text.h), for a thread that forms it elsewhere; the
  // cells are valid until the query moves on.
  const ColumnForm& Form() const { return form_; }
  const Cell& Value() const { return cell_; }
  const Cell& ClassValue() const { return class_cell_; }

 private:
  friend class Query;

  ColumnForm form_;
  const ValueText* value_text_ = nullptr;
  Cell cell_;
  // SQLite, a column of no affinity: the value's class, as typeof() gives it.
  Cell class_cell_;
  // The text, once asked for: the driver's bytes or text_.
  mutable std::string_view text_view_;
  mutable std::string text_;
  mutable bool formatted_ = false;
};

class Query {
 public:
  Query(std::string name, Database& database);

  // Starts the message of an operation on the closed query.
  const std::string Name;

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
  // The text forms of the user's locale that every field's text takes.
  const ValueText& Texts() const { return value_text_; }
  // Every statement line followed by CR LF.
  std::string SqlText() const;

 private:
  // The forms of the first `columns` columns of the result; `affinity` for a driver whose
  // columns hold any storage class.
  std::vector<ColumnForm> DescribeColumns(size_t columns, StoredAffinity affinity) const;
  // SQLite: the forms of the prepared statement's columns, chosen before it runs, and the
  // columns whose classes come beside them, for which the statement is prepared anew inside
  // a WITH clause (stored_classes.h).
  void PlanStoredClasses(std::vector<ColumnForm>& forms, std::vector<size_t>& asked);
  // The statement text that the driver is given.
  std::string PreparedText() const;
  // Rows per fetch, as the connection's "ROWSET SIZE=" entry sets it.
  SQLULEN RowsetRows() const;
  // Stands on the next row; false after the last one, whose fetch closed the driver's cursor.
  bool FetchRow(const char* operation);
  // The class of each value of the current row that has its class beside it.
  void TakeStoredClasses(const char* operation);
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
  Rowset rowset_;
  size_t rowset_rows_ = 0;
  size_t row_ = 0;
  std::vector<Field> fields_;
  // The fields whose classes come in the rowset's column behind the fields.
  std::vector<size_t> asked_;
};
