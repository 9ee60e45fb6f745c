#include "query/data_source_entries.h"

#include <odbcinst.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace {

// The value of `key` in section `name` of `file` ("odbc.ini", "odbcinst.ini"); nothing when
// the entry is missing or empty.
std::optional<std::string> Entry(const std::string& name, const char* key,
                                 const char* file = "odbc.ini") {
  char value[4096] = {};
  const int length = SQLGetPrivateProfileString(name.c_str(), key, "", value,
                                                static_cast<int>(sizeof value), file);
  if (length <= 0 || value[0] == '\0') return std::nullopt;
  return std::string(value);
}

// The last component of a path.
std::string FileName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The driver manager loads a "Driver" that is a path as it stands, and takes any other as the
// name of a registered driver.
std::string DriverFile(const std::string& name) {
  const std::optional<std::string> driver = Entry(name, "Driver");
  if (!driver) return std::string();
  if (driver->find('/') != std::string::npos) return FileName(*driver);
  return FileName(Entry(*driver, "Driver", "odbcinst.ini").value_or(""));
}

// The entries of a comma-separated list: "a,b" has two, "a" one, "" one.
int ListLength(std::string_view list) {
  return 1 + static_cast<int>(std::count(list.begin(), list.end(), ','));
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The value of `keyword` in a libpq connection string ("k1=v1 k2 = 'v 2'"), as libpq reads
// it: blanks around '=', single quotes around a value, a backslash taking the next character
// as it is. The last occurrence counts.
std::optional<std::string> ConnectionOption(std::string_view options, std::string_view keyword) {
  std::optional<std::string> found;
  size_t at = 0;
  while (at < options.size()) {
    while (at < options.size() && IsBlank(options[at])) ++at;
    const size_t key_start = at;
    while (at < options.size() && options[at] != '=' && !IsBlank(options[at])) ++at;
    const std::string_view key = options.substr(key_start, at - key_start);
    while (at < options.size() && IsBlank(options[at])) ++at;
    if (at >= options.size() || options[at] != '=') return found;  // libpq refuses it
    ++at;
    while (at < options.size() && IsBlank(options[at])) ++at;
    std::string value;
    const bool quoted = at < options.size() && options[at] == '\'';
    if (quoted) ++at;
    for (; at < options.size(); ++at) {
      const char c = options[at];
      if (quoted ? c == '\'' : IsBlank(c)) break;
      if (c == '\\' && at + 1 < options.size()) {
        value.push_back(options[++at]);
      } else {
        value.push_back(c);
      }
    }
    if (quoted && at < options.size()) ++at;
    if (key == keyword) found = std::move(value);
  }
  return found;
}

}  // namespace

int CountHosts(std::string_view pqopt, std::string_view servername) {
  const std::optional<std::string> host = ConnectionOption(pqopt, "host");
  const std::optional<std::string> hostaddr = ConnectionOption(pqopt, "hostaddr");
  if (host || hostaddr) {
    return std::max(host ? ListLength(*host) : 1, hostaddr ? ListLength(*hostaddr) : 1);
  }
  return ListLength(servername);
}

DataSourceEntries ReadDataSourceEntries(const std::string& name) {
  DataSourceEntries entries;
  entries.hosts = CountHosts(Entry(name, "pqopt").value_or(""),
                             Entry(name, "Servername").value_or(""));
  entries.driver_file = DriverFile(name);
  entries.asks_for_comm_log = std::atoi(Entry(name, "CommLog").value_or("0").c_str()) > 0;
  return entries;
}

bool DataSourceSets(const std::string& name, const char* key) {
  return Entry(name, key).has_value();
}

DataSourcePlace LocateDataSource(const std::string& name) {
  DataSourcePlace place;
  const char* const system_dir = std::getenv("ODBCSYSINI");
  const std::string system = system_dir != nullptr ? system_dir : "/etc";
  place.registry = system + "/odbcinst.ini";
  const char* const user_file = std::getenv("ODBCINI");
  const char* const home = std::getenv("HOME");
  place.user_file =
      user_file != nullptr ? user_file : std::string(home != nullptr ? home : "") + "/.odbc.ini";
  place.system_file = system + "/odbc.ini";
  char keys[4096] = {};
  // Without a key the section's keys are listed: none when the section is missing.
  for (const auto& [mode, file] : {std::pair<UWORD, std::string>{ODBC_USER_DSN, place.user_file},
                                   {ODBC_SYSTEM_DSN, place.system_file}}) {
    SQLSetConfigMode(mode);
    const int length = SQLGetPrivateProfileString(name.c_str(), nullptr, "", keys,
                                                  static_cast<int>(sizeof keys), "odbc.ini");
    if (length > 0 && keys[0] != '\0') {
      place.file = file;
      place.driver = Entry(name, "Driver").value_or("");
      break;
    }
  }
  SQLSetConfigMode(ODBC_BOTH_DSN);
  if (place.driver.find('/') != std::string::npos) {
    place.driver_file = place.driver;
  } else if (!place.driver.empty()) {
    char library[4096] = {};
    if (SQLGetPrivateProfileString(place.driver.c_str(), "Driver", "", library,
                                   static_cast<int>(sizeof library), "odbcinst.ini") > 0) {
      place.driver_file = library;
    }
  }
  return place;
}

int DriverLoginSeconds(int bound, int hosts) {
  if (bound <= 0) return 0;
  if (hosts <= 1) return bound + 1;
  return std::max(1, bound / hosts);
}
