// The fetch's check of what a driver writes into the bound arrays. The driver here is one of
// this file: it delivers its rows as it is told, right or with the faults that drivers were
// seen to have (rows stepped by another width, values left out, indicators of another
// size), and the fetch must fail with a database error that ends the run rather than give
// another row's value or junk. Every real driver is proven right by the end-to-end test that
// compares every value with the database; this test shows that the check sees the faults.

#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <cstring>
#include <string>
#include <vector>

#include "query/column_form.h"
#include "query/database_error.h"
#include "query/driver_profile.h"
#include "query/odbc_handle.h"
#include "query/rowset.h"

namespace {

enum class Fault {
  kNone,
  kWideStep,               // rows stepped by 8 bytes more than the tool's width
  kValueLeftOut,           // the value of row 2 not written, its indicator all the same
  kShortIndicators,        // indicators written as 4-byte SQLINTEGER
  kPastSingleBuffer,       // one row: a byte written behind the buffer
  kOtherRowAfterPosition,  // after SQLSetPos on row r, SQLGetData reads row r + 1
};

struct Binding {
  SQLSMALLINT c_type = 0;
  char* buffer = nullptr;
  SQLLEN width = 0;
  SQLLEN* indicators = nullptr;
};

// The driver: its rows, one double and one text a row, and its fault.
struct FakeDriver {
  Fault fault = Fault::kNone;
  std::vector<double> numbers;
  std::vector<std::string> texts;
  size_t next = 0;
  size_t positioned = 0;  // the row of the last rowset that SQLSetPos chose
  size_t got = 0;         // bytes of the positioned value that SQLGetData gave
  SQLULEN array_size = 1;
  SQLULEN* fetched = nullptr;
  bool counts_no_rows = false;  // refuses SQL_ATTR_ROWS_FETCHED_PTR
  std::vector<Binding> bindings = std::vector<Binding>(3);
};
FakeDriver driver;

}  // namespace

// The driver manager's entry points that the rowset calls, answered by the driver above.
extern "C" {

SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT, SQLUSMALLINT) { return SQL_SUCCESS; }

SQLRETURN SQL_API SQLSetStmtAttr(SQLHSTMT, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER) {
  if (attribute == SQL_ATTR_ROW_ARRAY_SIZE) driver.array_size = reinterpret_cast<SQLULEN>(value);
  if (attribute == SQL_ATTR_ROWS_FETCHED_PTR) {
    if (driver.counts_no_rows) return SQL_ERROR;
    driver.fetched = static_cast<SQLULEN*>(value);
  }
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLGetStmtAttr(SQLHSTMT, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER,
                                 SQLINTEGER*) {
  if (attribute == SQL_ATTR_ROW_ARRAY_SIZE) *static_cast<SQLULEN*>(value) = driver.array_size;
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLBindCol(SQLHSTMT, SQLUSMALLINT number, SQLSMALLINT c_type, SQLPOINTER buffer,
                             SQLLEN width, SQLLEN* indicators) {
  driver.bindings[number] = {c_type, static_cast<char*>(buffer), width, indicators};
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLFetch(SQLHSTMT) {
  const size_t rows = std::min<size_t>(driver.array_size, driver.numbers.size() - driver.next);
  if (rows == 0) return SQL_NO_DATA;
  const Binding& number = driver.bindings[1];
  const Binding& text = driver.bindings[2];
  for (size_t r = 0; r < rows; ++r) {
    const size_t step = driver.fault == Fault::kWideStep ? 8 : 0;
    const double value = driver.numbers[driver.next + r];
    const std::string& chars = driver.texts[driver.next + r];
    if (!(driver.fault == Fault::kValueLeftOut && r == 1)) {
      std::memcpy(number.buffer + r * (sizeof value + step), &value, sizeof value);
    }
    // A text cut to its buffer, as drivers cut it, with its whole length as indicator.
    const size_t fits = std::min(chars.size(), static_cast<size_t>(text.width) - 1);
    char* place = text.buffer + r * (static_cast<size_t>(text.width) + step);
    std::memcpy(place, chars.data(), fits);
    place[fits] = '\0';
    if (driver.fault == Fault::kShortIndicators) {
      const SQLINTEGER lengths[2] = {sizeof value, static_cast<SQLINTEGER>(chars.size())};
      std::memcpy(reinterpret_cast<char*>(number.indicators) + r * 4, &lengths[0], 4);
      std::memcpy(reinterpret_cast<char*>(text.indicators) + r * 4, &lengths[1], 4);
    } else {
      number.indicators[r] = sizeof value;
      text.indicators[r] = static_cast<SQLLEN>(chars.size());
    }
  }
  if (driver.fault == Fault::kPastSingleBuffer) number.buffer[sizeof(double)] = 0;
  if (driver.fetched != nullptr) *driver.fetched = rows;
  driver.next += rows;
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLSetPos(SQLHSTMT, SQLSETPOSIROW row, SQLUSMALLINT, SQLUSMALLINT) {
  const size_t first = driver.next - std::min<size_t>(driver.next, driver.array_size);
  driver.positioned = first + row - 1 + (driver.fault == Fault::kOtherRowAfterPosition ? 1 : 0);
  driver.got = 0;
  return SQL_SUCCESS;
}

// The text of the positioned row, in pieces of the buffer's size.
SQLRETURN SQL_API SQLGetData(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER buffer, SQLLEN size,
                             SQLLEN* indicator) {
  const std::string& chars = driver.texts[driver.positioned];
  if (driver.got >= chars.size() && driver.got > 0) return SQL_NO_DATA;
  const size_t rest = chars.size() - driver.got;
  const size_t piece = std::min(rest, static_cast<size_t>(size) - 1);
  std::memcpy(buffer, chars.data() + driver.got, piece);
  static_cast<char*>(buffer)[piece] = '\0';
  *indicator = static_cast<SQLLEN>(rest);
  driver.got += piece;
  return piece < rest ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

}  // extern "C"

namespace {

const std::vector<ColumnForm> kForms = {
    {FieldKind::kDouble, SQL_C_DOUBLE, sizeof(double), true},
    {FieldKind::kInteger, SQL_C_CHAR, 32, true},
};

class RowsetGuardTest : public ::testing::Test {
 protected:
  // `count` rows: the numbers 0.5, 1.5, ... and the texts "0", "1", ..., with `long_texts`
  // every seventh one longer than its buffer.
  void Deliver(size_t count, Fault fault, bool long_texts = false) {
    driver = FakeDriver();
    driver.fault = fault;
    for (size_t i = 0; i < count; ++i) {
      driver.numbers.push_back(static_cast<double>(i) + 0.5);
      driver.texts.push_back(long_texts && i % 7 == 3
                                 ? std::string(40 + i, static_cast<char>('a' + i % 26))
                                 : std::to_string(i));
    }
  }

  OdbcHandle statement_;
  Rowset rowset_;
};

// A text of unknown length in rowsets: only where the driver reads a positioned row.
const std::vector<ColumnForm> kOpenForms = {
    {FieldKind::kDouble, SQL_C_DOUBLE, sizeof(double), true},
    {FieldKind::kText, SQL_C_CHAR, 32, false},
};

DriverProfile Positioning() {
  DriverProfile traits;
  traits.get_data_bound = true;
  traits.get_data_any_column = true;
  traits.positioned_reads = true;
  return traits;
}

TEST_F(RowsetGuardTest, RightDriverGivesEveryRowInItsPlace) {
  Deliver(45, Fault::kNone);
  rowset_.Bind(statement_, kForms, DriverProfile{}, 20);
  size_t seen = 0;
  for (size_t rows; (rows = rowset_.Fetch("FindNext")) != 0;) {
    for (size_t r = 0; r < rows; ++r, ++seen) {
      const Cell number = rowset_.Value(r, 0);
      double value = 0;
      std::memcpy(&value, number.data, sizeof value);
      EXPECT_EQ(value, static_cast<double>(seen) + 0.5);
      const Cell text = rowset_.Value(r, 1);
      EXPECT_EQ(std::string(text.data, text.length), std::to_string(seen));
    }
  }
  EXPECT_EQ(seen, 45u);
}

// Without the count of a rowset's rows its rows cannot be told: such a driver fails the open
// of a rowset of several rows, and one row per fetch needs no count.
TEST_F(RowsetGuardTest, DriverThatCannotCountTheRowsOfARowsetFailsItsOpen) {
  Deliver(45, Fault::kNone);
  driver.counts_no_rows = true;
  try {
    rowset_.Bind(statement_, kForms, DriverProfile{}, 20);
    FAIL() << "a rowset without its count was bound";
  } catch (const EDatabaseError& error) {
    EXPECT_EQ(error.Operation(), "Open");
  }
  Deliver(3, Fault::kNone);
  driver.counts_no_rows = true;
  rowset_.Bind(statement_, kForms, DriverProfile{}, 1);
  size_t rows = 0;
  while (rowset_.Fetch("FindNext") != 0) ++rows;
  EXPECT_EQ(rows, 3u);
}

// Texts longer than their buffer are read whole after positioning on their rows, and stand
// in their rows; the buffer grows for the rowsets that follow.
TEST_F(RowsetGuardTest, CutTextsReadWholeInTheirRows) {
  Deliver(65, Fault::kNone, true);
  rowset_.Bind(statement_, kOpenForms, Positioning(), 20);
  size_t seen = 0;
  for (size_t rows; (rows = rowset_.Fetch("FindNext")) != 0;) {
    EXPECT_EQ(rows, std::min<size_t>(20, 65 - seen));
    for (size_t r = 0; r < rows; ++r, ++seen) {
      const Cell text = rowset_.Value(r, 1);
      EXPECT_EQ(std::string(text.data, text.length), driver.texts[seen]) << "row " << seen;
    }
  }
  EXPECT_EQ(seen, 65u);
}

TEST_F(RowsetGuardTest, OtherRowAfterPositioningEndsTheRun) {
  Deliver(45, Fault::kOtherRowAfterPosition, true);
  rowset_.Bind(statement_, kOpenForms, Positioning(), 20);
  try {
    rowset_.Fetch("Open");
    FAIL() << "the other row's value was not seen";
  } catch (const EDatabaseError& error) {
    EXPECT_TRUE(error.EndsRun()) << error.what();
  }
}

// Other drivers keep texts of unknown length to single rows.
TEST_F(RowsetGuardTest, WithoutPositionedReadsTextsComeRowByRow) {
  Deliver(5, Fault::kNone);
  DriverProfile traits = Positioning();
  traits.positioned_reads = false;
  rowset_.Bind(statement_, kOpenForms, traits, 20);
  EXPECT_EQ(driver.array_size, 1u);
}

struct FaultCase {
  const char* name;
  Fault fault;
  SQLULEN rows;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class RowsetFaultTest : public RowsetGuardTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(RowsetFaultTest, FaultOfTheDriverEndsTheRun) {
  Deliver(45, GetParam().fault);
  rowset_.Bind(statement_, kForms, DriverProfile{}, GetParam().rows);
  try {
    rowset_.Fetch("Open");
    FAIL() << "the fault was not seen";
  } catch (const EDatabaseError& error) {
    EXPECT_TRUE(error.EndsRun()) << error.what();
    EXPECT_EQ(error.Operation(), "Open");
    EXPECT_NE(std::string(error.what()).find("Der ODBC-Treiber"), std::string::npos)
        << error.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RowsetFaultTest,
    ::testing::Values(FaultCase{"WideStep", Fault::kWideStep, 20},
                      FaultCase{"ValueLeftOut", Fault::kValueLeftOut, 20},
                      FaultCase{"ShortIndicators", Fault::kShortIndicators, 20},
                      FaultCase{"PastSingleBuffer", Fault::kPastSingleBuffer, 1}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

}  // namespace
