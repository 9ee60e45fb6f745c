// How a described column is fetched: typed where a driver's text could lose digits, as text
// where the text is exact, in raw bytes for drivers whose columns hold any storage class.

#include "query/column_form.h"

#include <gtest/gtest.h>
#include <sqlext.h>

namespace {

ColumnForm Form(SQLSMALLINT type, SQLULEN size, bool stored_classes = false, SQLLEN radix = 2) {
  return ChooseColumnForm({type, size, radix}, stored_classes);
}

// Single precision comes as a double, which holds it exactly: drivers step arrays of
// SQL_C_FLOAT by 8 bytes.
TEST(ColumnForm, SinglePrecisionIsRealOrAFloatOfAtMost24Bits) {
  EXPECT_EQ(Form(SQL_REAL, 7).kind, FieldKind::kSingle);
  EXPECT_EQ(Form(SQL_REAL, 7).c_type, SQL_C_DOUBLE);
  EXPECT_EQ(Form(SQL_REAL, 7).width, sizeof(SQLDOUBLE));
  EXPECT_EQ(Form(SQL_FLOAT, 24).kind, FieldKind::kSingle);
  EXPECT_EQ(Form(SQL_FLOAT, 25).kind, FieldKind::kDouble);
  EXPECT_EQ(Form(SQL_FLOAT, 53).kind, FieldKind::kDouble);
  // psqlODBC describes double precision as FLOAT of 17 decimal digits.
  EXPECT_EQ(Form(SQL_FLOAT, 17, false, 10).kind, FieldKind::kDouble);
  EXPECT_EQ(Form(SQL_FLOAT, 7, false, 10).kind, FieldKind::kSingle);
  EXPECT_EQ(Form(SQL_DOUBLE, 15).c_type, SQL_C_DOUBLE);
}

TEST(ColumnForm, NumbersAndDatesOfFixedClassHaveBoundedBuffers) {
  for (SQLSMALLINT type : {SQL_TINYINT, SQL_SMALLINT, SQL_INTEGER, SQL_BIGINT}) {
    const ColumnForm form = Form(type, 10);
    EXPECT_EQ(form.kind, FieldKind::kInteger);
    EXPECT_EQ(form.c_type, SQL_C_CHAR);
    EXPECT_TRUE(form.bounded);
    // "-9223372036854775808" and "18446744073709551615" with the terminator.
    EXPECT_GE(form.width, 21u);
  }
  EXPECT_TRUE(Form(SQL_DOUBLE, 15).bounded);
  EXPECT_TRUE(Form(SQL_REAL, 7).bounded);
  EXPECT_EQ(Form(SQL_BIT, 1).c_type, SQL_C_BIT);
  EXPECT_TRUE(Form(SQL_BIT, 1).bounded);
  for (SQLSMALLINT type : {SQL_TYPE_DATE, SQL_TYPE_TIME, SQL_TYPE_TIMESTAMP}) {
    EXPECT_TRUE(Form(type, 10).bounded);
    EXPECT_EQ(Form(type, 10).c_type, SQL_C_CHAR);
    // "0044-03-15 10:00:00.123456+05:53:28 BC" and more.
    EXPECT_GE(Form(type, 10).width, 64u);
  }
}

// Texts, raw bytes and exact decimals may be longer than any buffer: NUMERIC without a
// precision has no bound, and drivers describe text columns by a default width.
TEST(ColumnForm, ValuesOfUnknownLengthHaveOpenBuffersOfLimitedWidth) {
  const ColumnForm decimal = Form(SQL_NUMERIC, 12);
  EXPECT_EQ(decimal.kind, FieldKind::kDecimal);
  EXPECT_EQ(decimal.c_type, SQL_C_CHAR);
  EXPECT_FALSE(decimal.bounded);
  const ColumnForm text = Form(SQL_LONGVARCHAR, 8190);
  EXPECT_EQ(text.kind, FieldKind::kText);
  EXPECT_FALSE(text.bounded);
  EXPECT_LE(text.width, 4096u);
  const ColumnForm blob = Form(SQL_LONGVARBINARY, 0);
  EXPECT_EQ(blob.kind, FieldKind::kBinary);
  EXPECT_EQ(blob.c_type, SQL_C_BINARY);
  EXPECT_GT(blob.width, 0u);
}

ColumnForm StoredForm(SQLSMALLINT type, StoredAffinity affinity) {
  ColumnDescription column{type, 10, 2};
  column.affinity = affinity;
  return ChooseColumnForm(column, true);
}

// With columns of any storage class every value comes as its own text, of unknown length,
// and floating point is double precision. Where the declared type gives an affinity, or none
// is known, the text comes as raw bytes, in which a blob stays a blob.
TEST(ColumnForm, StoredClassesComeAsRawBytes) {
  for (SQLSMALLINT type : {SQL_INTEGER, SQL_BIGINT, SQL_DOUBLE, SQL_REAL, SQL_NUMERIC, SQL_BIT,
                           SQL_TYPE_DATE, SQL_TYPE_TIMESTAMP, SQL_LONGVARCHAR, SQL_BINARY}) {
    const ColumnForm form = Form(type, 10, true);
    EXPECT_EQ(form.c_type, SQL_C_BINARY) << type;
    EXPECT_FALSE(form.bounded) << type;
  }
  EXPECT_EQ(Form(SQL_REAL, 7, true).kind, FieldKind::kDouble);
  EXPECT_EQ(Form(SQL_NUMERIC, 12, true).kind, FieldKind::kDouble);
  EXPECT_EQ(Form(SQL_BIT, 1, true).kind, FieldKind::kBit);
  EXPECT_EQ(Form(SQL_TYPE_DATE, 10, true).kind, FieldKind::kDate);
}

// Where the value's class is asked, the driver's text, with a blob as X'...', comes beside it,
// whatever the driver's description of the column says. Dates, times and logical values keep
// their kinds, their classes beside them too. Where it is not asked, nothing comes beside.
TEST(ColumnForm, StoredClassesAskedBesideTheValue) {
  for (SQLSMALLINT type :
       {SQL_VARCHAR, SQL_BINARY, SQL_INTEGER, SQL_DOUBLE, SQL_REAL, SQL_NUMERIC, SQL_LONGVARCHAR}) {
    const ColumnForm form = StoredForm(type, StoredAffinity::kNone);
    EXPECT_EQ(form.kind, FieldKind::kAnyClass) << type;
    EXPECT_EQ(form.c_type, SQL_C_CHAR) << type;
    EXPECT_TRUE(form.class_beside) << type;
    EXPECT_FALSE(StoredForm(type, StoredAffinity::kDescribed).class_beside) << type;
  }
  const struct {
    SQLSMALLINT type;
    FieldKind kind;
  } kKept[] = {{SQL_TYPE_DATE, FieldKind::kDate},
               {SQL_TYPE_TIME, FieldKind::kTime},
               {SQL_TYPE_TIMESTAMP, FieldKind::kTimestamp},
               {SQL_BIT, FieldKind::kBit}};
  for (const auto& k : kKept) {
    const ColumnForm form = StoredForm(k.type, StoredAffinity::kNone);
    EXPECT_EQ(form.kind, k.kind) << k.type;
    EXPECT_EQ(form.c_type, SQL_C_CHAR) << k.type;
    EXPECT_TRUE(form.class_beside) << k.type;
    EXPECT_EQ(StoredForm(k.type, StoredAffinity::kDescribed).kind, k.kind) << k.type;
  }
  EXPECT_EQ(StoredForm(SQL_VARCHAR, StoredAffinity::kDescribed).kind, FieldKind::kText);
}

// A UUID comes as the driver's text, of a known length.
TEST(ColumnForm, GuidIsBoundedText) {
  EXPECT_EQ(Form(SQL_GUID, 36).kind, FieldKind::kGuid);
  EXPECT_EQ(Form(SQL_GUID, 36).c_type, SQL_C_CHAR);
  EXPECT_TRUE(Form(SQL_GUID, 36).bounded);
  EXPECT_GE(Form(SQL_GUID, 36).width, 37u);
}

}  // namespace
