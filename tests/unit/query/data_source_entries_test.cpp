// What the tool reads of a data source in odbc.ini before it connects: the hosts that
// psqlODBC's libpq tries in turn, whether the data source sets server-side prepare itself,
// the driver's login timeout that follows for one host and for several, the driver's file
// and the settings that the data source makes itself.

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

// The driver manager keeps what it has read of the ini files for the process, whatever
// names ODBCSYSINI and ODBCINI give later: every test that reads them reads the same files.
class DataSourceFilesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new unit::TempDir;
    unit::WriteBytes(*dir_ / "odbcinst.ini",
                     "[SQLite3]\nDriver=libsqlite3odbc.so\n\n"
                     "[PostgreSQL ANSI]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/psqlodbca.so\n"
                     "CommLog=1\n\n[Leer]\nDescription=kein Treiber\n");
    unit::WriteBytes(*dir_ / "odbc.ini",
                     "[SYSTEM]\nDriver=PostgreSQL ANSI\nServername=a,b,c\n\n"
                     "[BOTH]\nDriver=PostgreSQL ANSI\nServername=systemweit\n\n"
                     "[LITE]\nDriver=SQLite3\nDatabase=/tmp/x.db\nStepAPI=0\n\n"
                     "[PFAD]\nDriver=/opt/odbc/libsqlite3odbc-0.9998.so\nStepAPI=\n\n"
                     "[PG]\nDriver=PostgreSQL ANSI\nUseDeclareFetch=1\nFetch=50\n\n"
                     "[UNBEKANNT]\nDriver=Gibt es nicht\n\n[OHNE]\nDatabase=x\n\n"
                     "[LEER]\nDriver=Leer\n");
    unit::WriteBytes(*dir_ / "user.ini",
                     "[LISTED]\nDriver=PostgreSQL ANSI\nServername=x\n"
                     "pqopt=host=h1,h2 port=5432,5433\nUseServerSidePrepare=1\n\n"
                     "[LOWER]\nDriver=PostgreSQL ANSI\nuseserversideprepare=0\n\n"
                     "[EMPTY]\nDriver=PostgreSQL ANSI\nUseServerSidePrepare=\n\n"
                     "[BOTH]\nDriver=PostgreSQL ANSI\nServername=u1,u2\n");
    setenv("ODBCSYSINI", dir_->path().c_str(), 1);
    setenv("ODBCINI", (*dir_ / "user.ini").c_str(), 1);
  }
  static void TearDownTestSuite() {
    unsetenv("ODBCSYSINI");
    unsetenv("ODBCINI");
    delete dir_;
    dir_ = nullptr;
  }
  static unit::TempDir* dir_;
};

unit::TempDir* DataSourceFilesTest::dir_ = nullptr;

TEST_F(DataSourceFilesTest, ReadsTheDataSourceWhereTheDriverManagerFindsIt) {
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
}

// The driver's file comes from the data source's "Driver": a path as it stands, a name through
// the registration in odbcinst.ini, as the driver manager loads it.
TEST_F(DataSourceFilesTest, FindsTheDriverFileAndTheEntriesTheDataSourceSets) {
  const struct {
    const char* name;
    const char* driver_file;
    bool step_api, declare_fetch, fetch;
  } cases[] = {
      {"LITE", "libsqlite3odbc.so", true, false, false},
      {"PFAD", "libsqlite3odbc-0.9998.so", false, false, false},
      {"PG", "psqlodbca.so", false, true, true},
      {"UNBEKANNT", "", false, false, false},
      {"OHNE", "", false, false, false},
      {"LEER", "", false, false, false},
      {"FEHLT", "", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadDataSourceEntries(c.name).driver_file, c.driver_file);
    EXPECT_EQ(DataSourceSets(c.name, "StepAPI"), c.step_api);
    EXPECT_EQ(DataSourceSets(c.name, "UseDeclareFetch"), c.declare_fetch);
    EXPECT_EQ(DataSourceSets(c.name, "Fetch"), c.fetch);
    // The driver's registration is no setting of the data source.
    EXPECT_FALSE(DataSourceSets(c.name, "CommLog"));
  }
}

}  // namespace
