// Which drivers get texts in rowsets: only those seen to read the right row of a rowset after
// positioning on it, by name and version. MariaDB's driver says it can (SQL_GD_BLOCK) and
// gives another row's value.

#include "query/driver_traits.h"

#include <gtest/gtest.h>

namespace {

TEST(DriverTraits, PositionedReadsOnlyForDriversSeenToReadTheRightRow) {
  struct Case {
    const char* file_name;
    const char* version;
    bool admitted;
  };
  const Case cases[] = {
      {"psqlodbca.so", "13.02.0000", true},
      {"psqlodbcw.so", "13.02.0000", true},
      {"psqlodbcw.so", "13.00.0000", false},
      {"psqlodbca.so", "16.00.0000", false},
      {"libmaodbc.so", "03.01.0015", false},
      {"libsqlite3odbc.so", "0.9998", false},
      {"psqlodbc", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PositionsRightInRowsets(c.file_name, c.version), c.admitted)
        << c.file_name << " " << c.version;
  }
}

}  // namespace
