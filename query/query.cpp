#include "query/query.h"

#include <sqlext.h>

#include <charconv>

#include "query/driver_call.h"
#include "query/driver_locale.h"
#include "query/driver_report.h"
#include "query/field_text.h"
#include "query/stored_classes.h"
#include "text/client_copy.h"
#include "text/locale_text.h"
#include "text/sqlite_statement_end.h"

std::string_view Field::Text() const {
  if (!formatted_) {
    text_view_ = FormFieldText(form_, *value_text_, cell_, class_cell_, text_);
    formatted_ = true;
  }
  return text_view_;
}

Query::Query(std::string name, Database& database) : Name(std::move(name)), database_(database) {}

void Query::Close() {
  if (!active_) return;
  active_ = false;
  {
    DriverCall call("Close");
    // A cursor that stays open fails the next execute (24000), which reports it.
    SQLFreeStmt(statement_.get(), SQL_CLOSE);
  }
  ThrowIfTimedOut();
}

void Query::ClearSql() {
  lines_.clear();
  prepared_ = false;
  SetDriverReportStatement({});
}

void Query::AddSql(const std::string& line) {
  lines_.push_back(line);
  prepared_ = false;
  SetDriverReportStatement(SqlText());
}

std::string Query::SqlText() const {
  std::string text;
  for (const std::string& line : lines_) text.append(line).append("\r\n");
  return text;
}

std::string Query::PreparedText() const {
  std::string text = SqlText();
  // SQLite's driver refuses anything but white space and semicolons behind a `;` as a second
  // statement, a comment too; SQLite itself reads what follows the last token as nothing.
  if (database_.Profile().stored_classes) text.resize(SqliteStatementEnd(text));
  return text;
}

void Query::Prepare() {
  DriverCall call("Prepare");
  database_.Open("Prepare");
  if (!statement_) {
    statement_ = OdbcHandle(SQL_HANDLE_STMT, database_.Handle().get(), "Prepare");
    cancel_target_.Set(statement_.get());
  }
  prepare_error_.reset();
  std::string text = PreparedText();
  // psqlODBC would wait for ever, or lose the connection, on the copy protocol that the
  // server answers such a statement with; it never reaches the driver.
  if (database_.Profile().row->hangs_on_client_copy &&
      CopiesThroughClient(text, database_.Rules("Prepare"))) {
    prepare_error_.emplace(Name + ": COPY mit STDIN oder STDOUT liefert keine Datenmenge", "Open");
    prepared_ = true;
    return;
  }
  SQLRETURN rc = SQLPrepare(statement_.get(), reinterpret_cast<SQLCHAR*>(text.data()),
                            static_cast<SQLINTEGER>(text.size()));
  // Drivers differ in whether they reject a statement here or at execution; either way it
  // is reported when the query is opened.
  if (!SQL_SUCCEEDED(rc)) {
    ThrowIfTimedOut();
    prepare_error_.emplace(DiagnosticError(SQL_HANDLE_STMT, statement_.get(), "Open"));
  }
  prepared_ = true;
  ThrowIfTimedOut();
}

void Query::Open() {
  if (active_) return;
  if (!prepared_) Prepare();
  DriverLocaleScope driver_locale;
  if (prepare_error_) throw *prepare_error_;
  std::vector<ColumnForm> forms;
  std::vector<size_t> asked;
  if (database_.Profile().stored_classes) PlanStoredClasses(forms, asked);
  SQLSMALLINT columns = 0;
  {
    DriverCall call("Open");
    SQLRETURN rc = SQLExecute(statement_.get());
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
      ThrowIfTimedOut();
      EDatabaseError error = DiagnosticError(SQL_HANDLE_STMT, statement_.get(), "Open");
      // The statement's own error is what the run reports; a close that fails with it adds
      // nothing, and the next execute reports a cursor left open.
      SQLFreeStmt(statement_.get(), SQL_CLOSE);
      throw error;
    }
    CheckOdbc(SQLNumResultCols(statement_.get(), &columns), statement_, "Open");
    if (columns == 0) {
      // As above.
      SQLFreeStmt(statement_.get(), SQL_CLOSE);
      throw ENoResultSet();
    }
  }
  active_ = true;
  try {
    if (!database_.Profile().stored_classes) {
      forms = DescribeColumns(static_cast<size_t>(columns), StoredAffinity::kDescribed);
    }
    fields_.clear();
    fields_.resize(forms.size());
    asked_ = std::move(asked);
    std::vector<ColumnForm> bound = forms;
    if (!asked_.empty()) {
      // The classes' names, one behind the other: a text of a known bound.
      bound.push_back({FieldKind::kText, SQL_C_CHAR, StoredClassesWidth(asked_.size()) + 1, true});
    }
    for (size_t i = 0; i < fields_.size(); ++i) {
      fields_[i].form_ = forms[i];
      fields_[i].value_text_ = &value_text_;
    }
    rowset_.Bind(statement_, bound, database_.Profile(), RowsetRows());
    rowset_rows_ = 0;
    row_ = 0;
    first_row_ = FetchRow("Open");
  } catch (...) {
    Close();
    throw;
  }
  ThrowIfTimedOut();
}

bool Query::FindFirst() {
  if (!active_) ThrowClosed("FindFirst");
  return first_row_;
}

bool Query::FindNext() {
  if (!active_) ThrowClosed("FindNext");
  DriverLocaleScope driver_locale;
  const bool found = FetchRow("FindNext");
  ThrowIfTimedOut();
  return found;
}

void Query::ThrowClosed(const char* operation) const {
  throw EDatabaseError(Name + ": " +
                           LocaleText("Operation bei geschlossener Datenmenge nicht "
                                      "ausführbar"),
                       operation);
}

std::vector<ColumnForm> Query::DescribeColumns(size_t columns, StoredAffinity affinity) const {
  std::vector<ColumnForm> forms;
  for (size_t i = 0; i < columns; ++i) {
    const SQLUSMALLINT number = static_cast<SQLUSMALLINT>(i + 1);
    ColumnDescription column;
    SQLSMALLINT digits = 0;
    SQLSMALLINT nullable = 0;
    SQLSMALLINT name_length = 0;
    DriverCall call("Open");
    CheckOdbc(SQLDescribeCol(statement_.get(), number, nullptr, 0, &name_length, &column.data_type,
                             &column.column_size, &digits, &nullable),
              statement_, "Open");
    if (column.data_type == SQL_FLOAT) {
      CheckOdbc(SQLColAttribute(statement_.get(), number, SQL_DESC_NUM_PREC_RADIX, nullptr, 0,
                                nullptr, &column.precision_radix),
                statement_, "Open");
    }
    column.affinity = affinity;
    forms.push_back(ChooseColumnForm(column, database_.Profile().stored_classes));
  }
  return forms;
}

void Query::PlanStoredClasses(std::vector<ColumnForm>& forms, std::vector<size_t>& asked) {
  SQLSMALLINT columns = 0;
  {
    DriverCall call("Open");
    CheckOdbc(SQLNumResultCols(statement_.get(), &columns), statement_, "Open");
  }
  if (columns <= 0) return;
  const size_t count = static_cast<size_t>(columns);
  forms = DescribeColumns(count, StoredAffinity::kNone);
  for (size_t i = 0; i < count; ++i) {
    if (forms[i].class_beside) asked.push_back(i);
  }
  std::string text = WithStoredClasses(PreparedText(), count, asked);
  DriverCall call("Open");
  if (SQL_SUCCEEDED(SQLPrepare(statement_.get(), reinterpret_cast<SQLCHAR*>(text.data()),
                               static_cast<SQLINTEGER>(text.size())))) {
    return;
  }
  // A statement that cannot stand in a WITH clause (a PRAGMA, an EXPLAIN, a change with
  // RETURNING, a result of SQLite's most columns) runs as it was written, and the texts of its
  // values tell their classes as far as they can.
  text = PreparedText();
  CheckOdbc(SQLPrepare(statement_.get(), reinterpret_cast<SQLCHAR*>(text.data()),
                       static_cast<SQLINTEGER>(text.size())),
            statement_, "Open");
  asked.clear();
  forms = DescribeColumns(count, StoredAffinity::kDescribed);
}

SQLULEN Query::RowsetRows() const {
  static constexpr std::string_view kEntry = "ROWSET SIZE=";
  for (int i = 0; i < database_.ParamCount(); ++i) {
    const std::string_view entry = database_.Param(i);
    if (!entry.starts_with(kEntry)) continue;
    unsigned rows = 0;
    const char* end = entry.data() + entry.size();
    const auto [stop, error] = std::from_chars(entry.data() + kEntry.size(), end, rows);
    if (error == std::errc() && stop == end && rows > 0) return rows;
  }
  return 1;
}

bool Query::FetchRow(const char* operation) {
  if (row_ + 1 < rowset_rows_) {
    ++row_;
  } else {
    rowset_rows_ = rowset_.Fetch(operation);
    row_ = 0;
    if (rowset_rows_ == 0) {
      // The driver's cursor goes with the last row, not with the next statement run: SQLite's
      // read lock of a statement in its step mode and psqlODBC's transaction of a cursor end
      // here, before the sort and the write. The query stays open where it stands.
      DriverCall call(operation);
      SQLFreeStmt(statement_.get(), SQL_CLOSE);
      return false;
    }
  }
  for (size_t i = 0; i < fields_.size(); ++i) {
    fields_[i].cell_ = rowset_.Value(row_, i);
    fields_[i].formatted_ = false;
  }
  if (!asked_.empty()) TakeStoredClasses(operation);
  return true;
}

void Query::TakeStoredClasses(const char* operation) {
  const Cell names = rowset_.Value(row_, fields_.size());
  const auto classes =
      names.null ? std::nullopt
                 : SplitStoredClasses(std::string_view(names.data, names.length), asked_.size());
  // Without its class a value could be written in another class's form.
  if (!classes) {
    throw EDatabaseError(
        "Spalte " + std::to_string(fields_.size() + 1) + ": Speicherklassen der Zeile nicht lesbar",
        operation);
  }
  for (size_t k = 0; k < asked_.size(); ++k) {
    fields_[asked_[k]].class_cell_ = {false, (*classes)[k].data(), (*classes)[k].size()};
  }
}
