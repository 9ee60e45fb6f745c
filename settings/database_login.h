#pragma once
// The database login: the four values of the converted settings file, and how they go into
// the entries of the connection's parameter list.

#include <string>
#include <vector>

#include "settings/converted_settings_file.h"

struct DatabaseLogin {
  DatabaseLogin() = default;
  DatabaseLogin(const DatabaseLogin&) = default;
  // The password is wiped when the login goes.
  ~DatabaseLogin();

  std::string db_sys;  // DB_SYSTEM: names the statement file
  std::string db_nam;  // DATABASE: the ODBC data source
  std::string db_usr;  // LOGIN
  std::string db_pwd;  // PASS

  // Whether none of the four is empty.
  bool Complete() const;
  // The keys of the values that are empty, in the order above: "DB_SYSTEM", "DATABASE",
  // "LOGIN", "PASS".
  std::vector<const char*> EmptyKeys() const;
};

// The values of DB_SYSTEM, DATABASE, LOGIN and PASS, each the value of the first record that
// its lookup (empty section, number 0) finds, taken over unchanged.
DatabaseLogin ReadDatabaseLogin(const ConvertedSettingsFile& file);

// An entry that begins with "USER NAME=", "PASSWORD=" or "ODBC DSN=" (letter case counting)
// gets the user, the password or the data source behind the prefix instead of what it had;
// the prefixes are tested in this order, each on the entry as it then stands.
void RewriteLoginEntry(std::string& entry, const DatabaseLogin& login);
