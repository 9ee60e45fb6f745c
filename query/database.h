#pragma once
// The database connection: a named parameter list and an alias name (the ODBC data
// source). It opens on first use and then stays open until it is destroyed.

#include <string>
#include <vector>

#include "query/data_source_entries.h"
#include "query/database_error.h"
#include "query/driver_profile.h"
#include "query/failure_class.h"
#include "query/odbc_handle.h"
#include "text/placeholder.h"

class Database {
 public:
  Database();
  // Disconnects; of psqlODBC's communication log, which the data source did not ask for, the
  // file that the driver made for its closing line goes too (query/driver_log.h).
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // The name that starts the message of an operation the open connection refuses.
  std::string DatabaseName;

  int ParamCount() const { return static_cast<int>(params_.size()); }
  const std::string& Param(int index) const { return params_.at(index); }
  // Replaces the entry in place; order and number of entries stay.
  void SetParam(int index, const std::string& entry) { params_.at(index) = entry; }

  const std::string& AliasName() const { return alias_name_; }
  // Refused while the connection is open.
  void SetAliasName(const std::string& alias);

  bool Connected() const { return static_cast<bool>(connection_); }
  // Connects to the data source AliasName as the "USER NAME=" entry with the "PASSWORD="
  // entry, unless already connected, within the login's bound (call_watch.h); the entry's
  // password is wiped then, whether the login succeeds or not. Throws EDatabaseError with
  // `operation`, a string literal that also names the driver call, and ETimeout when the
  // bound ran out. Where the data source lists several hosts, the driver tries each for a
  // share of the bound, so that a host that takes the connection and never answers leaves
  // time for the next. The driver's profile is read then, and its attributes set, each
  // unless the data source sets its entry itself (driver_profile.h); a driver whose row
  // takes its way of reading the rows in the connection string gets it there
  // (driver_streaming.h).
  void Open(const char* operation);

  // Valid while connected.
  const OdbcHandle& Handle() const { return connection_; }
  // What the tool knows of the connection's driver; valid while connected. Before, from the
  // first login on, the row of the driver that the data source names.
  const DriverProfile& Profile() const { return profile_; }
  // Where the data source and its driver were found, from the first login on.
  const DataSourcePlace& Place() const { return place_; }

  // How the server reads the string literals of this connection, asked when it was made;
  // connects when needed.
  const LiteralRules& Rules(const char* operation);

  // What `error`, an error of this connection or of its login, asks of the operator
  // (failure_class.h).
  FailureClass Classify(const EDatabaseError& error) const;

 private:
  // The value behind `prefix` in the first entry that begins with it.
  std::string ParamValue(const std::string& prefix) const;
  // Every "PASSWORD=" entry keeps its name and loses its value, wiped.
  void WipePasswordEntries();

  std::vector<std::string> params_;

  std::string alias_name_;
  LiteralRules rules_;
  DriverProfile profile_;
  DataSourcePlace place_;
  // The start of the name of the driver's closing log to remove, empty for none.
  std::string_view removes_closing_log_;
  OdbcHandle environment_;
  OdbcHandle connection_;
};
