// The SQLite driver gets its step mode in a connection string of the data source's name, and
// only where that name can stand there as it is and the data source does not set the mode.

#include "query/driver_streaming.h"

#include <gtest/gtest.h>

namespace {

const DriverRow& Sqlite() { return DriverRowOf("libsqlite3odbc.so", ""); }

TEST(DriverStreamingTest, OnlyTheSqliteDriverIsConnectedWithItsStepMode) {
  EXPECT_EQ(StreamingConnectString("LITE", Sqlite(), false), "DSN=LITE;StepAPI=1");
  EXPECT_EQ(StreamingConnectString("Lager Daten", Sqlite(), false), "DSN=Lager Daten;StepAPI=1");
  // The data source's own setting wins, whatever its value.
  EXPECT_EQ(StreamingConnectString("LITE", Sqlite(), true), std::nullopt);
  for (const char* other : {"psqlodbca.so", "psqlodbcw.so", "libmaodbc.so", "libsqliteodbc.so",
                            ""}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(StreamingConnectString("LITE", DriverRowOf(other, ""), false), std::nullopt);
  }
}

// A name that the connection string would read otherwise (another key, a braced value, which
// the SQLite driver keeps with its braces and then opens an empty database) is connected as
// the data source stands.
TEST(DriverStreamingTest, ANameOfTheStringsOwnSyntaxIsConnectedAsItStands) {
  for (const char* name : {"", "A;Database=/tmp/x", "{LITE}", "A=B", "A}", " LITE", "LITE ",
                           "A\tB", "A\nB"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(PlainConnectValue(name));
    EXPECT_EQ(StreamingConnectString(name, Sqlite(), false), std::nullopt);
  }
  for (const char* name : {"LITE", "Lager Daten", "db-1.test", "\xC3\x84rger"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(PlainConnectValue(name));
  }
}

}  // namespace
