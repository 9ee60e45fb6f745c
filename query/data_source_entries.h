#pragma once
// What the tool reads of a data source's own entries in odbc.ini before it connects: the
// driver it names, how many database hosts a PostgreSQL data source lists, whether it asks
// for psqlODBC's communication log, and whether it sets an entry itself whose attribute or
// connection string the tool would set otherwise (driver_profile.h). The driver reads the
// same entries; the tool only adapts its login and its connection to them.

#include <string>
#include <string_view>

struct DataSourceEntries {
  // The hosts that psqlODBC's libpq tries one after the other: those of "host=" (or
  // "hostaddr=") in "pqopt", else those of "Servername"; 1 when neither lists several.
  int hosts = 1;
  // The file name of the driver (libsqlite3odbc.so): the data source's "Driver" where it
  // is a path, else the "Driver" of the driver registered under that name in odbcinst.ini;
  // empty when neither is there.
  std::string driver_file;
  // "CommLog" is a number above 0: psqlODBC is to write its communication log.
  bool asks_for_comm_log = false;
};

// The entries of data source `name`, where unixODBC finds it (the user's odbc.ini, then the
// system's).
DataSourceEntries ReadDataSourceEntries(const std::string& name);

// Where the driver manager finds data source `name`, and its driver: what a login that
// found no data source or no driver (IM002) is told by.
struct DataSourcePlace {
  // The odbc.ini that holds the data source, the user's before the system's; empty when
  // neither does.
  std::string file;
  // Its "Driver=" entry as written, and the driver's library that it leads to: the entry
  // itself where it is a path, else the library that `registry` lists under that name;
  // empty when it lists none.
  std::string driver;
  std::string driver_file;
  // The system's odbcinst.ini, where drivers are registered.
  std::string registry;
  // The files searched: the user's odbc.ini and the system's.
  std::string user_file;
  std::string system_file;
};
DataSourcePlace LocateDataSource(const std::string& name);

// Whether data source `name` has the entry `key` with a value, whatever the value; the
// letter case of the key does not matter, as for the driver.
bool DataSourceSets(const std::string& name, const char* key);

// The number of hosts in libpq's connection options `pqopt` ("host=a,b port=5432,5433") or,
// when they name none, in `servername`.
int CountHosts(std::string_view pqopt, std::string_view servername);

// The login timeout that the driver is given within the tool's login bound of `bound`
// seconds (0: none) for `hosts` hosts. One host gets a second more than the bound, so that
// the bound is what runs out; several share the bound, as libpq spends the timeout on each
// host before it tries the next.
int DriverLoginSeconds(int bound, int hosts);
