// What the tool reads of a data source in odbc.ini before it connects: the hosts that
// psqlODBC's libpq tries in turn, whether the data source sets server-side prepare itself,
// and the driver's login timeout that follows for one host and for several.

#include "query/data_source_entries.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "unit/unit_test_support.h"

namespace {

TEST(DataSourceEntriesTest, CountsTheHostsAsLibpqReadsThem) {
  const struct {
    const char* pqopt;
    const char* servername;
    int hosts;
  } cases[] = {
      {"", "", 1},
      {"", "db1", 1},
      {"", "db1,db2", 2},
      {"host=a,b port=5432,5433", "", 2},
      {"host=a,b,c", "x", 3},
      {"target_session_attrs=read-write host=a,b", "", 2},
      {"host = 'a, b'  sslmode=require", "", 2},
      {"hostaddr=10.0.0.1,10.0.0.2", "name", 2},
      {"host=a,b hostaddr=10.0.0.1,10.0.0.2", "", 2},
      // A list of ports alone leaves the hosts to Servername.
      {"port=5432,5433", "a,b", 2},
      {"port=5432,5433", "a", 1},
      // The host of another option's value is no host.
      {"application_name='host=x,y'", "", 1},
      {"options='-c x=1' host=a,b", "", 2},
      // An empty entry is libpq's default host.
      {"host=a,", "", 2},
      {"host=a host=b,c", "", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pqopt) + " | " + c.servername);
    EXPECT_EQ(CountHosts(c.pqopt, c.servername), c.hosts);
  }
}

TEST(DataSourceEntriesTest, OneHostHasTheWholeBoundSeveralShareIt) {
  const struct {
    int bound, hosts, driver;
  } cases[] = {
      {0, 1, 0}, {0, 2, 0}, {30, 1, 31}, {10, 1, 11}, {1, 1, 2},
      {30, 2, 15}, {6, 2, 3}, {10, 3, 3}, {1, 2, 1}, {86400, 2, 43200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.bound) + " s, " + std::to_string(c.hosts) + " hosts");
    EXPECT_EQ(DriverLoginSeconds(c.bound, c.hosts), c.driver);
  }
}

TEST(DataSourceEntriesTest, ReadsTheDataSourceWhereTheDriverManagerFindsIt) {
  unit::TempDir dir;
  unit::WriteBytes(dir / "odbcinst.ini", "");
  unit::WriteBytes(dir / "odbc.ini",
                   "[SYSTEM]\nDriver=PostgreSQL ANSI\nServername=a,b,c\n\n"
                   "[BOTH]\nDriver=PostgreSQL ANSI\nServername=systemweit\n");
  unit::WriteBytes(dir / "user.ini",
                   "[LISTED]\nDriver=PostgreSQL ANSI\nServername=x\n"
                   "pqopt=host=h1,h2 port=5432,5433\nUseServerSidePrepare=1\n\n"
                   "[LOWER]\nDriver=PostgreSQL ANSI\nuseserversideprepare=0\n\n"
                   "[EMPTY]\nDriver=PostgreSQL ANSI\nUseServerSidePrepare=\n\n"
                   "[BOTH]\nDriver=PostgreSQL ANSI\nServername=u1,u2\n");
  setenv("ODBCSYSINI", dir.path().c_str(), 1);
  setenv("ODBCINI", (dir / "user.ini").c_str(), 1);
  const struct {
    const char* name;
    int hosts;
    bool sets_server_side_prepare;
  } cases[] = {
      {"LISTED", 2, true}, {"LOWER", 1, true},   {"EMPTY", 1, false},
      {"SYSTEM", 3, false}, {"BOTH", 2, false}, {"MISSING", 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DataSourceEntries entries = ReadDataSourceEntries(c.name);
    EXPECT_EQ(entries.hosts, c.hosts);
    EXPECT_EQ(DataSourceSets(c.name, "UseServerSidePrepare"), c.sets_server_side_prepare);
  }
  unsetenv("ODBCSYSINI");
  unsetenv("ODBCINI");
}

}  // namespace
