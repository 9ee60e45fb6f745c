#include "query/query.h"

#include <sqlext.h>

#include <charconv>

#include "query/driver_call.h"
#include "query/driver_locale.h"
#include "query/driver_report.h"
#include "query/field_text.h"
#include "query/stored_classes.h"
#include "text/locale_text.h"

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

void Query::Prepare() {
  DriverCall call("Prepare");
  database_.Open("Prepare");
  if (!statement_) {
    statement_ = OdbcHandle(SQL_HANDLE_STMT, database_.Handle().get(), "Prepare");
    cancel_target_.Set(statement_.get());
  }
  prepare_error_.reset();
  std::string text = SqlText();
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
    if (!database_.Profile().stored_classes) forms = DescribeColumns(static_cast<size_t>(columns), {});
    fields_.clear();
    fields_.resize(forms.size());
    class_columns_.assign(forms.size(), -1);
    // A class is a short text: "integer", "real", "text", "blob" or "null".
    static constexpr ColumnForm kClassForm{FieldKind::kText, SQL_C_CHAR, 16, true};
    std::vector<ColumnForm> bound = forms;
    for (size_t i : asked) {
      class_columns_[i] = static_cast<int>(bound.size());
      bound.push_back(kClassForm);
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

std::vector<ColumnForm> Query::DescribeColumns(
    size_t columns, const std::vector<StoredAffinity>& affinities) const {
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
    if (!affinities.empty()) column.affinity = affinities[i];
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
  std::vector<StoredAffinity> affinities =
      ResultAffinities(database_.Handle().get(), statement_.get(), count);
  forms = DescribeColumns(count, affinities);
  for (size_t i = 0; i < count; ++i) {
    if (forms[i].kind == FieldKind::kAnyClass) asked.push_back(i);
  }
  if (asked.empty()) return;
  std::string text = WithStoredClasses(SqlText(), count, asked);
  DriverCall call("Open");
  if (SQL_SUCCEEDED(SQLPrepare(statement_.get(), reinterpret_cast<SQLCHAR*>(text.data()),
                               static_cast<SQLINTEGER>(text.size())))) {
    return;
  }
  // A statement that cannot stand in a WITH clause (a PRAGMA, an INSERT with RETURNING) runs
  // as it was written, and the texts of its values tell their classes as far as they can.
  text = SqlText();
  CheckOdbc(SQLPrepare(statement_.get(), reinterpret_cast<SQLCHAR*>(text.data()),
                       static_cast<SQLINTEGER>(text.size())),
            statement_, "Open");
  for (size_t i : asked) affinities[i] = StoredAffinity::kDescribed;
  asked.clear();
  forms = DescribeColumns(count, affinities);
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
    if (class_columns_[i] >= 0) {
      fields_[i].class_cell_ = rowset_.Value(row_, static_cast<size_t>(class_columns_[i]));
    }
    fields_[i].formatted_ = false;
  }
  return true;
}
