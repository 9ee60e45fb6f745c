// The driver profile: which row a driver gets by its file name and version, and what the
// profile trusts it with. Texts come in rowsets only from drivers seen to read the right row
// of a rowset after positioning on it; MariaDB's driver says it can (SQL_GD_BLOCK) and gives
// another row's value.

#include "query/driver_profile.h"

#include <sqlext.h>

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace {

constexpr SQLUINTEGER kPositioning = SQL_GD_BLOCK | SQL_GD_BOUND | SQL_GD_ANY_COLUMN;

TEST(DriverProfile, EachDriverGetsTheRowOfItsNameAndVersion) {
  const struct {
    const char* file_name;
    const char* version;
    const char* row;
  } cases[] = {
      {"psqlodbca.so", "13.02.0000", "psqlODBC 13.02"},
      {"psqlodbcw.so", "13.02.0000", "psqlODBC 13.02"},
      {"psqlodbcw.so", "13.00.0000", "psqlODBC"},
      {"psqlodbca.so", "16.00.0000", "psqlODBC"},
      {"psqlodbcw.so", "", "psqlODBC"},
      {"libmaodbc.so", "03.01.0015", "MariaDB Connector/ODBC"},
      {"libsqlite3odbc.so", "0.9998", "SQLite ODBC"},
      {"libsqlite3odbc-0.9998.so", "0.9998", "SQLite ODBC"},
      {"libmyodbc8w.so", "08.00.0033", "unknown driver"},
      {"", "", "unknown driver"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file_name) + " " + c.version);
    EXPECT_EQ(DriverRowOf(c.file_name, c.version).name, c.row);
  }
}

TEST(DriverProfile, PositionedReadsOnlyForDriversSeenToReadTheRightRow) {
  const struct {
    const char* file_name;
    const char* version;
    SQLUINTEGER extensions;
    bool admitted;
  } cases[] = {
      {"psqlodbca.so", "13.02.0000", kPositioning, true},
      {"psqlodbcw.so", "13.02.0000", SQL_GD_BLOCK | SQL_GD_BOUND, true},
      // The driver must say so too.
      {"psqlodbcw.so", "13.02.0000", SQL_GD_BLOCK | SQL_GD_ANY_COLUMN, false},
      {"psqlodbcw.so", "13.02.0000", SQL_GD_BOUND, false},
      {"psqlodbcw.so", "13.00.0000", kPositioning, false},
      {"psqlodbca.so", "16.00.0000", kPositioning, false},
      {"libmaodbc.so", "03.01.0015", kPositioning, false},
      {"libsqlite3odbc.so", "0.9998", kPositioning, false},
      {"psqlodbc", "", kPositioning, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file_name) + " " + c.version);
    const DriverProfile profile =
        ProfileOf(DriverRowOf(c.file_name, c.version), "PostgreSQL", c.extensions);
    EXPECT_EQ(profile.positioned_reads, c.admitted);
  }
}

TEST(DriverProfile, WhatTheDriverSaysOfItself) {
  const DriverRow& safe = SafeDriverRow();
  const DriverProfile sqlite = ProfileOf(safe, "SQLite", SQL_GD_ANY_COLUMN);
  EXPECT_TRUE(sqlite.stored_classes);
  EXPECT_FALSE(sqlite.get_data_bound);
  EXPECT_TRUE(sqlite.get_data_any_column);
  const DriverProfile other = ProfileOf(safe, "MariaDB", SQL_GD_BOUND);
  EXPECT_FALSE(other.stored_classes);
  EXPECT_TRUE(other.get_data_bound);
  EXPECT_FALSE(other.get_data_any_column);
  // Nothing known of a connection: the safe row.
  EXPECT_EQ(DriverProfile{}.row, &safe);
}

// psqlODBC: no named statements on the server, the rows through a cursor of 1000 at a time,
// and the file of its closing line removed; the SQLite driver: its step mode in the
// connection string. Nothing for the others.
TEST(DriverProfile, WhatTheToolSetsForEachDriver) {
  const struct {
    SQLINTEGER attribute;
    SQLULEN value;
    const char* entry;
  } psqlodbc[] = {
      {65540, 0, "UseServerSidePrepare"},  // SQL_ATTR_PGOPT_SERVER_SIDE_PREPARE
      {65539, 1, "UseDeclareFetch"},       // SQL_ATTR_PGOPT_USE_DECLAREFETCH
      {65541, 1000, "Fetch"},              // SQL_ATTR_PGOPT_FETCH
  };
  for (const char* file_name : {"psqlodbca.so", "psqlodbcw.so"}) {
    for (const char* version : {"13.02.0000", "16.00.0000", ""}) {
      SCOPED_TRACE(std::string(file_name) + " " + version);
      const DriverRow& row = DriverRowOf(file_name, version);
      ASSERT_EQ(row.after_connect.size(), std::size(psqlodbc));
      for (size_t i = 0; i < std::size(psqlodbc); ++i) {
        EXPECT_EQ(row.after_connect[i].attribute, psqlodbc[i].attribute);
        EXPECT_EQ(row.after_connect[i].value, psqlodbc[i].value);
        EXPECT_STREQ(row.after_connect[i].entry, psqlodbc[i].entry);
      }
      EXPECT_EQ(row.closing_log, "psqlodbc_");
      EXPECT_TRUE(row.connect_entry.empty());
    }
  }
  for (const char* version : {"0.9998", ""}) {
    const DriverRow& sqlite = DriverRowOf("libsqlite3odbc.so", version);
    EXPECT_TRUE(sqlite.after_connect.empty());
    EXPECT_EQ(sqlite.connect_entry, "StepAPI");
    EXPECT_EQ(sqlite.connect_value, "1");
    EXPECT_TRUE(sqlite.closing_log.empty());
  }
  for (const DriverRow* row : {&DriverRowOf("libmaodbc.so", "03.01.0015"), &SafeDriverRow()}) {
    SCOPED_TRACE(row->name);
    EXPECT_TRUE(row->after_connect.empty());
    EXPECT_TRUE(row->connect_entry.empty());
    EXPECT_TRUE(row->closing_log.empty());
  }
  EXPECT_TRUE(SafeDriverRow().native_codes.empty());
}

}  // namespace
