#include "query/query.h"

#include <sqlext.h>

#include <algorithm>

#include "query/driver_call.h"
#include "query/driver_fault.h"
#include "query/driver_locale.h"
#include "query/locale_text.h"

namespace {

// Some drivers fill the whole offered buffer (strncpy), so the first piece of a value is
// asked for in a small buffer; a longer value comes in a second piece of its exact size.
constexpr size_t kMinimumFirstPiece = 16;
constexpr size_t kMaximumFirstPiece = 256;

// Only the driver's part of reading a row runs as a driver call, so that a fault in the
// tool's own handling of the row is never taken for the driver's.
SQLRETURN GetData(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT c_type, SQLPOINTER target,
                  SQLLEN size, SQLLEN* indicator) {
  DriverCall call("Field");
  return SQLGetData(statement, column, c_type, target, size, indicator);
}

}  // namespace

std::string_view Field::Text() const {
  if (null_) return {};
  if (verbatim_ || kind_ == Kind::kText || kind_ == Kind::kBinary) {
    return {bytes_.get(), length_};
  }
  if (!formatted_) {
    text_.clear();
    const CalendarValue& c = calendar_;
    switch (kind_) {
      case Kind::kInteger: value_text_->AppendInteger(integer_, text_); break;
      case Kind::kUnsigned: value_text_->AppendUnsigned(unsigned_, text_); break;
      case Kind::kDouble: value_text_->AppendDouble(double_, text_); break;
      case Kind::kBit: value_text_->AppendBoolean(integer_ != 0, text_); break;
      case Kind::kDate: value_text_->AppendDate(c.year, c.month, c.day, text_); break;
      case Kind::kTime: value_text_->AppendTime(c.hour, c.minute, c.second, text_); break;
      case Kind::kTimestamp:
        value_text_->AppendDateTime(c.year, c.month, c.day, c.hour, c.minute, c.second, text_);
        break;
      case Kind::kText:
      case Kind::kBinary: break;
    }
    formatted_ = true;
  }
  return text_;
}

Query::Query(std::string name, Database& database) : Name(std::move(name)), database_(database) {}

void Query::Close() {
  if (!active_) return;
  active_ = false;
  {
    DriverCall call("Close");
    SQLFreeStmt(statement_.get(), SQL_CLOSE);
  }
  ThrowIfTimedOut();
}

void Query::ClearSql() {
  lines_.clear();
  prepared_ = false;
  SetDriverFaultStatement({});
}

void Query::AddSql(const std::string& line) {
  lines_.push_back(line);
  prepared_ = false;
  SetDriverFaultStatement(SqlText());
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
    prepare_error_.emplace(DiagnosticText(SQL_HANDLE_STMT, statement_.get()), "Open");
  }
  prepared_ = true;
  ThrowIfTimedOut();
}

void Query::Open() {
  if (active_) return;
  DriverCall call("Open");
  if (!prepared_) Prepare();
  DriverLocaleScope driver_locale;
  if (prepare_error_) throw *prepare_error_;
  SQLRETURN rc = SQLExecute(statement_.get());
  if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
    std::string text = DiagnosticText(SQL_HANDLE_STMT, statement_.get());
    SQLFreeStmt(statement_.get(), SQL_CLOSE);
    throw EDatabaseError(text, "Open");
  }
  SQLSMALLINT columns = 0;
  CheckOdbc(SQLNumResultCols(statement_.get(), &columns), statement_, "Open");
  if (columns == 0) {
    SQLFreeStmt(statement_.get(), SQL_CLOSE);
    throw ENoResultSet();
  }
  fields_.clear();
  fields_.resize(static_cast<size_t>(columns));
  active_ = true;
  try {
    DescribeColumns();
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

void Query::DescribeColumns() {
  for (size_t i = 0; i < fields_.size(); ++i) {
    SQLSMALLINT data_type = 0;
    SQLULEN column_size = 0;
    SQLSMALLINT digits = 0;
    SQLSMALLINT nullable = 0;
    SQLSMALLINT name_length = 0;
    CheckOdbc(SQLDescribeCol(statement_.get(), static_cast<SQLUSMALLINT>(i + 1), nullptr, 0,
                             &name_length, &data_type, &column_size, &digits, &nullable),
              statement_, "Open");
    Field& field = fields_[i];
    field.value_text_ = &value_text_;
    switch (data_type) {
      case SQL_TINYINT:
      case SQL_SMALLINT:
      case SQL_INTEGER: field.kind_ = Field::Kind::kInteger; break;
      // Narrower unsigned columns fit the signed 64-bit integer; an unsigned BIGINT needs
      // its own C type, or its upper half would read as negative numbers.
      case SQL_BIGINT: {
        SQLLEN is_unsigned = SQL_FALSE;
        CheckOdbc(SQLColAttribute(statement_.get(), static_cast<SQLUSMALLINT>(i + 1),
                                  SQL_DESC_UNSIGNED, nullptr, 0, nullptr, &is_unsigned),
                  statement_, "Open");
        field.kind_ = is_unsigned == SQL_TRUE ? Field::Kind::kUnsigned : Field::Kind::kInteger;
        break;
      }
      case SQL_REAL:
      case SQL_FLOAT:
      case SQL_DOUBLE:
      case SQL_DECIMAL:
      case SQL_NUMERIC: field.kind_ = Field::Kind::kDouble; break;
      case SQL_BIT: field.kind_ = Field::Kind::kBit; break;
      case SQL_TYPE_DATE:
      case SQL_DATE: field.kind_ = Field::Kind::kDate; break;
      case SQL_TYPE_TIME:
      case SQL_TIME: field.kind_ = Field::Kind::kTime; break;
      case SQL_TYPE_TIMESTAMP:
      case SQL_TIMESTAMP: field.kind_ = Field::Kind::kTimestamp; break;
      case SQL_BINARY:
      case SQL_VARBINARY:
      case SQL_LONGVARBINARY: field.kind_ = Field::Kind::kBinary; break;
      default: field.kind_ = Field::Kind::kText; break;
    }
    field.first_piece_ = std::clamp<size_t>(static_cast<size_t>(column_size) + 1,
                                            kMinimumFirstPiece, kMaximumFirstPiece);
  }
}

bool Query::FetchRow(const char* operation) {
  SQLRETURN rc;
  {
    DriverCall call(operation);
    rc = SQLFetch(statement_.get());
  }
  if (rc == SQL_NO_DATA) return false;
  CheckOdbc(rc, statement_, operation);
  for (size_t i = 0; i < fields_.size(); ++i) {
    ReadField(static_cast<SQLUSMALLINT>(i + 1), fields_[i]);
  }
  return true;
}

void Query::ReadField(SQLUSMALLINT column, Field& field) {
  field.formatted_ = false;
  field.verbatim_ = false;
  SQLLEN indicator = 0;
  SQLRETURN rc = SQL_SUCCESS;
  switch (field.kind_) {
    case Field::Kind::kText: ReadBytes(column, SQL_C_CHAR, field); return;
    case Field::Kind::kBinary: ReadBytes(column, SQL_C_BINARY, field); return;
    case Field::Kind::kDate: ReadCalendar(column, CalendarKind::kDate, field); return;
    case Field::Kind::kTime: ReadCalendar(column, CalendarKind::kTime, field); return;
    case Field::Kind::kTimestamp: ReadCalendar(column, CalendarKind::kTimestamp, field); return;
    case Field::Kind::kInteger:
      rc = GetData(statement_.get(), column, SQL_C_SBIGINT, &field.integer_, 0, &indicator);
      break;
    case Field::Kind::kUnsigned:
      rc = GetData(statement_.get(), column, SQL_C_UBIGINT, &field.unsigned_, 0, &indicator);
      break;
    case Field::Kind::kDouble:
      rc = GetData(statement_.get(), column, SQL_C_DOUBLE, &field.double_, 0, &indicator);
      break;
    case Field::Kind::kBit: {
      unsigned char bit = 0;
      rc = GetData(statement_.get(), column, SQL_C_BIT, &bit, 0, &indicator);
      field.integer_ = bit;
      break;
    }
  }
  CheckOdbc(rc, statement_, "Field");
  field.null_ = indicator == SQL_NULL_DATA;
}

// Dates and times are read as the driver's text, since a driver's typed conversion may turn
// a value that the C structs cannot hold into a plausible wrong one (today's date for an
// infinite date) or fail on it. A text that is no valid value is written as it is.
void Query::ReadCalendar(SQLUSMALLINT column, CalendarKind kind, Field& field) {
  ReadBytes(column, SQL_C_CHAR, field);
  if (field.null_) return;
  const std::string_view text(field.bytes_.get(), field.length_);
  const std::optional<CalendarValue> value = ParseCalendarText(text, kind);
  if (value) {
    field.calendar_ = *value;
  } else {
    field.verbatim_ = true;
  }
}

// Reads a character or binary value whole, in as many pieces as the driver needs.
void Query::ReadBytes(SQLUSMALLINT column, SQLSMALLINT c_type, Field& field) {
  const size_t terminator = c_type == SQL_C_CHAR ? 1 : 0;
  size_t offer = field.first_piece_;
  size_t filled = 0;
  field.null_ = false;
  for (;;) {
    if (field.capacity_ < filled + offer) {
      size_t grown = std::max(filled + offer, field.capacity_ * 2);
      auto larger = std::make_unique_for_overwrite<char[]>(grown);
      std::copy_n(field.bytes_.get(), filled, larger.get());
      field.bytes_ = std::move(larger);
      field.capacity_ = grown;
    }
    SQLLEN indicator = 0;
    SQLRETURN rc = GetData(statement_.get(), column, c_type, field.bytes_.get() + filled,
                           static_cast<SQLLEN>(offer), &indicator);
    if (rc == SQL_NO_DATA) break;
    CheckOdbc(rc, statement_, "Field");
    if (indicator == SQL_NULL_DATA) {
      field.null_ = true;
      break;
    }
    const size_t room = offer - terminator;
    if (indicator != SQL_NO_TOTAL && static_cast<size_t>(indicator) <= room) {
      filled += static_cast<size_t>(indicator);
      break;
    }
    // Truncated: keep what came and ask for the rest, whose length the driver told.
    filled += room;
    offer =
        indicator == SQL_NO_TOTAL ? offer * 2 : static_cast<size_t>(indicator) - room + terminator;
  }
  field.length_ = filled;
}
