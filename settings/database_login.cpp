/*
 * ReadDatabaseLogin copies four values out of the settings file's records into a DatabaseLogin,
 * whose destructor wipes the password. Complete and EmptyKeys report which of the four are
 * missing, and RewriteLoginEntry puts them into the connection's parameter entries.
 */
#include "settings/database_login.h"

#include <string_view>

#include "base/wipe.h"

namespace {

// An entry shorter than the prefix compares unequal and stays as it is; an entry equal to the
// prefix gets the value appended.
void RewriteEntry(std::string& entry, std::string_view prefix, const std::string& value) {
  if (entry.compare(0, prefix.size(), prefix) == 0) entry.assign(prefix).append(value);
}

}  // namespace

DatabaseLogin::~DatabaseLogin() { WipeText(db_pwd); }

bool DatabaseLogin::Complete() const {
  return !db_usr.empty() && !db_pwd.empty() && !db_sys.empty() && !db_nam.empty();
}

std::vector<const char*> DatabaseLogin::EmptyKeys() const {
  std::vector<const char*> keys;
  if (db_sys.empty()) keys.push_back("DB_SYSTEM");
  if (db_nam.empty()) keys.push_back("DATABASE");
  if (db_usr.empty()) keys.push_back("LOGIN");
  if (db_pwd.empty()) keys.push_back("PASS");
  return keys;
}

DatabaseLogin ReadDatabaseLogin(const ConvertedSettingsFile& file) {
  // Each value is copied straight from its record, so no temporary copy of the password
  // is left behind.
  auto value = [&](const char* key) -> const std::string& { return file.Lookup("", key, 0).value; };
  DatabaseLogin login;
  login.db_sys = value("DB_SYSTEM");
  login.db_nam = value("DATABASE");
  login.db_usr = value("LOGIN");
  login.db_pwd = value("PASS");
  return login;
}

void RewriteLoginEntry(std::string& entry, const DatabaseLogin& login) {
  // The three prefixes differ in their first letter, and a rewrite keeps its prefix, so at most
  // one rewrite changes any entry.
  RewriteEntry(entry, "USER NAME=", login.db_usr);
  RewriteEntry(entry, "PASSWORD=", login.db_pwd);
  RewriteEntry(entry, "ODBC DSN=", login.db_nam);
}
