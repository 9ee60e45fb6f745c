#include "settings/database_login.h"

#include <string_view>

namespace {

void RewriteEntry(std::string& entry, std::string_view prefix, const std::string& value) {
  if (entry.compare(0, prefix.size(), prefix) == 0) entry.assign(prefix).append(value);
}

}  // namespace

bool DatabaseLogin::Complete() const {
  return !db_usr.empty() && !db_pwd.empty() && !db_sys.empty() && !db_nam.empty();
}

DatabaseLogin ReadDatabaseLogin(const ConvertedSettingsFile& file) {
  auto value = [&](const char* key) { return file.Lookup("", key, 0).value; };
  DatabaseLogin login;
  login.db_sys = value("DB_SYSTEM");
  login.db_nam = value("DATABASE");
  login.db_usr = value("LOGIN");
  login.db_pwd = value("PASS");
  return login;
}

void RewriteLoginEntry(std::string& entry, const DatabaseLogin& login) {
  RewriteEntry(entry, "USER NAME=", login.db_usr);
  RewriteEntry(entry, "PASSWORD=", login.db_pwd);
  RewriteEntry(entry, "ODBC DSN=", login.db_nam);
}
