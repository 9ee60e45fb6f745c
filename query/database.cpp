#include "query/database.h"

#include <sqlext.h>

#include "base/wipe.h"
#include "query/call_watch.h"
#include "query/data_source_entries.h"
#include "query/database_error.h"
#include "query/driver_call.h"
#include "query/driver_log.h"
#include "query/driver_streaming.h"
#include "query/server_literal_rules.h"

namespace {

// `text` with every occurrence of `secret` masked, so that no driver message can show it;
// a text that held the secret is wiped.
std::string Masked(std::string text, const std::string& secret) {
  if (secret.empty() || text.find(secret) == std::string::npos) return text;
  std::string masked;
  size_t from = 0;
  for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, from)) {
    masked.append(text, from, at - from).append("********");
    from = at + secret.size();
  }
  masked.append(text, from, std::string::npos);
  WipeText(text);
  return masked;
}

}  // namespace

Database::Database()
    : params_{
          "DATABASE NAME=",
          "USER NAME=",
          "ODBC DSN=VELMORANT",
          "OPEN MODE=READ/WRITE",
          "SCHEMA CACHE SIZE=8",
          "SQLQRYMODE=",
          "LANGDRIVER=",
          "SQLPASSTHRU MODE=SHARED AUTOCOMMIT",
          "SCHEMA CACHE TIME=-1",
          "MAX ROWS=-1",
          "BATCH COUNT=200",
          "ENABLE SCHEMA CACHE=FALSE",
          "SCHEMA CACHE DIR=",
          "ENABLE BCD=FALSE",
          "ROWSET SIZE=20",
          "BLOBS TO CACHE=64",
          "PASSWORD=",
      } {}

Database::~Database() {
  connection_ = OdbcHandle();
  environment_ = OdbcHandle();
  if (!removes_closing_log_.empty()) RemoveClosingLogs(removes_closing_log_);
}

void Database::SetAliasName(const std::string& alias) {
  if (Connected()) {
    throw EDatabaseError(DatabaseName +
                             ": Diese Operation ist bei einer geoeffneten Datenbank "
                             "nicht zulaessig",
                         "AliasName");
  }
  alias_name_ = alias;
}

void Database::WipePasswordEntries() {
  constexpr std::string_view kPrefix = "PASSWORD=";
  for (std::string& entry : params_) {
    if (entry.compare(0, kPrefix.size(), kPrefix) != 0) continue;
    WipeBytes(entry.data() + kPrefix.size(), entry.capacity() - kPrefix.size());
    entry.resize(kPrefix.size());
  }
}

std::string Database::ParamValue(const std::string& prefix) const {
  for (const std::string& entry : params_) {
    if (entry.compare(0, prefix.size(), prefix) == 0) return entry.substr(prefix.size());
  }
  return std::string();
}

void Database::Open(const char* operation) {
  if (Connected()) return;
  LoginCalls login;
  // The password serves this one login: the parameter list gives it up now, and this copy
  // is wiped when the login has been made or has failed.
  std::string password = ParamValue("PASSWORD=");
  WipeOnExit wipe_password(password);
  WipePasswordEntries();
  DriverCall call(operation);
  OdbcHandle environment(SQL_HANDLE_ENV, SQL_NULL_HANDLE, operation);
  CheckOdbc(SQLSetEnvAttr(environment.get(), SQL_ATTR_ODBC_VERSION,
                          reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
            environment, operation);
  OdbcHandle connection(SQL_HANDLE_DBC, environment.get(), operation);
  const std::string user = ParamValue("USER NAME=");
  const DataSourceEntries entries = ReadDataSourceEntries(alias_name_);
  // A login that fails is classed by the row of the driver that the data source names.
  place_ = LocateDataSource(alias_name_);
  const std::string& library = place_.driver_file;
  profile_ = DriverProfile{};
  profile_.row = &DriverRowOf(library.substr(library.rfind('/') + 1), "");
  // The driver's own login timeout: for one host a second after the bound, so that the bound
  // is what runs out, and a driver that keeps to it returns within the grace after that; for
  // several a share of the bound for each. A driver that takes none leaves the login to the
  // bound alone.
  if (const int seconds = DriverLoginSeconds(LoginBoundSeconds(), entries.hosts); seconds > 0) {
    SQLSetConnectAttr(connection.get(), SQL_ATTR_LOGIN_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(seconds)), 0);
  }
  // Data source, user and password go to the driver manager as separate arguments, so no
  // value can change what the others say; only the SQLite driver, which has no login, takes
  // its step mode in a connection string of the data source's name. Statements commit on
  // their own ("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"), which is the ODBC default;
  // "MAX ROWS=-1" sets no row limit, which is the default as well. Before the login the
  // driver is known by the data source's registration alone, without a version.
  const DriverRow& registered = DriverRowOf(entries.driver_file, "");
  const std::optional<std::string> streaming = StreamingConnectString(
      alias_name_, registered,
      DataSourceSets(alias_name_, std::string(registered.connect_entry).c_str()));
  SQLRETURN rc =
      streaming
          ? SQLDriverConnect(connection.get(), nullptr,
                             reinterpret_cast<SQLCHAR*>(const_cast<char*>(streaming->c_str())),
                             static_cast<SQLSMALLINT>(streaming->size()), nullptr, 0, nullptr,
                             SQL_DRIVER_NOPROMPT)
          : SQLConnect(connection.get(),
                       reinterpret_cast<SQLCHAR*>(const_cast<char*>(alias_name_.c_str())),
                       static_cast<SQLSMALLINT>(alias_name_.size()),
                       reinterpret_cast<SQLCHAR*>(const_cast<char*>(user.c_str())),
                       static_cast<SQLSMALLINT>(user.size()),
                       reinterpret_cast<SQLCHAR*>(const_cast<char*>(password.c_str())),
                       static_cast<SQLSMALLINT>(password.size()));
  if (!SQL_SUCCEEDED(rc)) {
    ThrowIfTimedOut();
    Diagnostics diagnostics = ReadDiagnostics(SQL_HANDLE_DBC, connection.get());
    for (DiagnosticRecord& record : diagnostics.records) {
      record.message = Masked(std::move(record.message), password);
    }
    throw EDatabaseError(Masked(std::move(diagnostics.text), password), operation,
                         std::move(diagnostics.records));
  }
  profile_ = ReadDriverProfile(connection.get());
  for (const AfterConnect& setting : profile_.row->after_connect) {
    if (DataSourceSets(alias_name_, setting.entry)) continue;
    SQLSetConnectAttr(connection.get(), setting.attribute,
                      reinterpret_cast<SQLPOINTER>(setting.value), SQL_IS_INTEGER);
  }
  removes_closing_log_ = entries.asks_for_comm_log ? std::string_view() : profile_.row->closing_log;
  environment_ = std::move(environment);
  connection_ = std::move(connection);
  rules_ = AskLiteralRules(connection_, *profile_.row, operation);
  ThrowIfTimedOut();
}

const LiteralRules& Database::Rules(const char* operation) {
  Open(operation);
  return rules_;
}

FailureClass Database::Classify(const EDatabaseError& error) const {
  return ClassifyFailure(error, *profile_.row);
}
