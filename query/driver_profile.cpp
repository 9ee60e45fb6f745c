#include "query/driver_profile.h"

#include <sqlext.h>

#include <array>

namespace {

// psqlODBC's connection attribute SQL_ATTR_PGOPT_SERVER_SIDE_PREPARE (psqlodbc.h), the
// "UseServerSidePrepare" of its data sources. Off, each statement is sent whole, with no
// named statement left on the server, which a pooler in transaction mode may hand to another
// client. A driver without the attribute refuses it and keeps its own way.
constexpr SQLINTEGER kPsqlOdbcServerSidePrepare = 65540;

// SQL_ATTR_PGOPT_USE_DECLAREFETCH and SQL_ATTR_PGOPT_FETCH, the "UseDeclareFetch" and "Fetch"
// of its data sources: the rows come through a cursor, 1000 at a time, instead of the whole
// result held in the tool's memory at the execute. The rows of one cursor come in one
// transaction, which the close of the cursor with the last row commits.
constexpr SQLINTEGER kPsqlOdbcUseDeclareFetch = 65539;
constexpr SQLINTEGER kPsqlOdbcFetch = 65541;

constexpr std::array<AfterConnect, 3> kPsqlOdbcAfterConnect = {{
    {kPsqlOdbcServerSidePrepare, 0, "UseServerSidePrepare"},
    {kPsqlOdbcUseDeclareFetch, 1, "UseDeclareFetch"},
    {kPsqlOdbcFetch, 1000, "Fetch"},
}};

// MariaDB Connector/ODBC reports a lost connection, a refused login and a wait that ran out
// with the codes of its client library and of the server, under SQLSTATEs that say nothing
// of it (HY000, 42000, HY018).
constexpr std::array<NativeCode, 17> kMariaDbCodes = {{
    {1040, FailureOutcome::kRetry},  // ER_CON_COUNT_ERROR: too many connections
    {1047, FailureOutcome::kRetry},  // ER_UNKNOWN_COM_ERROR: "WSREP has not yet prepared node
                                     // for application use"
    {1053, FailureOutcome::kRetry},  // ER_SERVER_SHUTDOWN
    {1203, FailureOutcome::kRetry},  // ER_TOO_MANY_USER_CONNECTIONS
    {1205, FailureOutcome::kRetry},  // ER_LOCK_WAIT_TIMEOUT: "try restarting transaction"
    {1213, FailureOutcome::kRetry},  // ER_LOCK_DEADLOCK
    {1927, FailureOutcome::kRetry},  // ER_CONNECTION_KILLED
    {1969, FailureOutcome::kRetry},  // ER_STATEMENT_TIMEOUT: max_statement_time exceeded
    {2002, FailureOutcome::kRetry},  // CR_CONNECTION_ERROR: no server at the socket
    {2003, FailureOutcome::kRetry},  // CR_CONN_HOST_ERROR: no server at the host
    {2006, FailureOutcome::kRetry},  // CR_SERVER_GONE_ERROR
    {2013, FailureOutcome::kRetry},  // CR_SERVER_LOST: "Lost connection to server during query"
    {2055, FailureOutcome::kRetry},  // CR_SERVER_LOST_EXTENDED
    {4031, FailureOutcome::kRetry},  // ER_CLIENT_INTERACTION_TIMEOUT: the server ended an idle
                                     // connection
    {1044, FailureOutcome::kLoginOrDataSource},  // ER_DBACCESS_DENIED_ERROR: no such database
                                                 // for the user, or no access to it
    {1045, FailureOutcome::kLoginOrDataSource},  // ER_ACCESS_DENIED_ERROR: user or password
    {1049, FailureOutcome::kLoginOrDataSource},  // ER_BAD_DB_ERROR: unknown database
}};

// The SQLite driver gives SQLite's result code as the native code of HY000.
constexpr std::array<NativeCode, 4> kSqliteCodes = {{
    {5, FailureOutcome::kRetry},   // SQLITE_BUSY: "database is locked" by another connection
    {6, FailureOutcome::kRetry},   // SQLITE_LOCKED: a table locked within the connection
    {7, FailureOutcome::kRetry},   // SQLITE_NOMEM
    {13, FailureOutcome::kRetry},  // SQLITE_FULL: the disk is full
}};

// The first row that matches counts: a version of its own comes before its family's row.
// psqlODBC gives every refused login as 08001 with its own code 101, the server's SQLSTATE
// (28P01 for a wrong password, 3D000 for a missing database) only inside its text: such a
// login reads as a connection that failed.
constexpr std::array<DriverRow, 5> kRows = {{
    // psqlodbca.so, psqlodbcw.so, "13.02.0000": seen to read the right row of a rowset
    // after SQLSetPos, so texts and bytes come in rowsets too.
    {.name = "psqlODBC 13.02",
     .file_prefix = "psqlodbc",
     .from_version = "13.02",
     .below_version = "13.03",
     .after_connect = kPsqlOdbcAfterConnect,
     .closing_log = "psqlodbc_",
     .positioned_reads = true,
     .hangs_on_client_copy = true},
    {.name = "psqlODBC",
     .file_prefix = "psqlodbc",
     .after_connect = kPsqlOdbcAfterConnect,
     .closing_log = "psqlodbc_",
     .hangs_on_client_copy = true},
    // libmaodbc.so. It says SQL_GD_BLOCK and gives another row's value after SQLSetPos.
    {.name = "MariaDB Connector/ODBC", .file_prefix = "libmaodbc", .native_codes = kMariaDbCodes},
    // libsqlite3odbc.so, libsqlite3odbc-0.9998.so. Its step mode reads the result row by
    // row instead of whole at the execute.
    {.name = "SQLite ODBC",
     .file_prefix = "libsqlite3odbc",
     .connect_entry = "StepAPI",
     .connect_value = "1",
     .native_codes = kSqliteCodes},
    {.name = "unknown driver"},
}};

// "##.##.####" has digits of fixed width, so the texts compare as the versions do.
bool InVersionRange(std::string_view version, const DriverRow& row) {
  return (row.from_version.empty() || version >= row.from_version) &&
         (row.below_version.empty() || version < row.below_version);
}

}  // namespace

const DriverRow& SafeDriverRow() { return kRows.back(); }

const DriverRow& DriverRowOf(std::string_view file_name, std::string_view version) {
  for (const DriverRow& row : kRows) {
    if (file_name.starts_with(row.file_prefix) && InVersionRange(version, row)) return row;
  }
  return SafeDriverRow();
}

DriverProfile ProfileOf(const DriverRow& row, std::string_view dbms_name,
                        SQLUINTEGER extensions) {
  DriverProfile profile;
  profile.row = &row;
  profile.stored_classes = dbms_name == "SQLite";
  profile.get_data_bound = (extensions & SQL_GD_BOUND) != 0;
  profile.get_data_any_column = (extensions & SQL_GD_ANY_COLUMN) != 0;
  profile.positioned_reads =
      row.positioned_reads && (extensions & SQL_GD_BLOCK) != 0 && profile.get_data_bound;
  return profile;
}

DriverProfile ReadDriverProfile(SQLHDBC connection) {
  char file_name[256] = {};
  char version[64] = {};
  char dbms_name[64] = {};
  SQLSMALLINT length = 0;
  // What the driver does not answer reads as empty: no name gives the safe row, no version
  // the family's row for no particular version.
  if (!SQL_SUCCEEDED(
          SQLGetInfo(connection, SQL_DRIVER_NAME, file_name, sizeof file_name, &length))) {
    file_name[0] = '\0';
  }
  if (!SQL_SUCCEEDED(SQLGetInfo(connection, SQL_DRIVER_VER, version, sizeof version, &length))) {
    version[0] = '\0';
  }
  if (!SQL_SUCCEEDED(SQLGetInfo(connection, SQL_DBMS_NAME, dbms_name, sizeof dbms_name, &length))) {
    dbms_name[0] = '\0';
  }
  SQLUINTEGER extensions = 0;
  if (!SQL_SUCCEEDED(SQLGetInfo(connection, SQL_GETDATA_EXTENSIONS, &extensions,
                                sizeof extensions, nullptr))) {
    extensions = 0;
  }
  return ProfileOf(DriverRowOf(file_name, version), dbms_name, extensions);
}
