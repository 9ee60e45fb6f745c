// What a database failure asks of the operator: a retry, a fix of the login or the data
// source, or a fix of the statement. The SQLSTATE of the records decides, and the native
// codes of the driver's row; the texts never do.

#include "query/failure_class.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

EDatabaseError ErrorWith(std::vector<DiagnosticRecord> records) {
  return EDatabaseError("text", "Open", std::move(records));
}

const DriverRow& kOther = SafeDriverRow();
const DriverRow& kPsqlOdbc = DriverRowOf("psqlodbcw.so", "13.02.0000");
const DriverRow& kMariaDb = DriverRowOf("libmaodbc.so", "03.01.0015");
const DriverRow& kSqlite = DriverRowOf("libsqlite3odbc.so", "0.9998");

constexpr FailureOutcome kRetry = FailureOutcome::kRetry;
constexpr FailureOutcome kLogin = FailureOutcome::kLoginOrDataSource;
constexpr FailureOutcome kStatement = FailureOutcome::kStatementRefused;

TEST(FailureClassTest, TheSqlStateDecidesForEveryDriver) {
  const struct {
    const char* state;
    FailureOutcome outcome;
  } cases[] = {
      {"08S01", kRetry},  // communication link failure
      {"08001", kRetry},  // no connection made; psqlODBC's refused login too
      {"08003", kRetry},     {"08006", kRetry},     {"08P01", kRetry},  // a pooler's end
      {"57P01", kRetry},  // admin shutdown, pg_terminate_backend
      {"57P02", kRetry},     {"57P03", kRetry},     {"57P05", kRetry},
      {"57014", kRetry},  // a statement timeout of the server
      {"55P03", kRetry},  // lock_timeout
      {"40001", kRetry},  // serialization failure, conflict with recovery, a Galera conflict
      {"40P01", kRetry},  // deadlock
      {"40003", kRetry},     {"40002", kStatement},  // integrity constraint violation at commit
      {"53300", kRetry},  // too many connections
      {"53000", kRetry},     {"53100", kRetry},     {"53200", kRetry},
      {"53400", kStatement},  // temp_file_limit: the statement's own limit
      {"HYT00", kRetry},     {"HYT01", kRetry},
      {"28000", kLogin},     {"28P01", kLogin},  // invalid authorization, wrong password
      {"3D000", kLogin},  // no such database
      {"IM002", kLogin},  // no data source, or a driver that is not registered
      {"IM003", kLogin},     {"IM004", kLogin},     {"IM010", kLogin},
      {"HY000", kStatement}, {"HY008", kStatement}, {"HY018", kStatement},
      {"42703", kStatement},  // unknown column
      {"42P01", kStatement}, {"42S22", kStatement}, {"42601", kStatement},
      {"42501", kStatement},  // permission denied
      {"22012", kStatement},  // division by zero
      {"22003", kStatement},  // numeric value out of range
      {"26000", kStatement},  // unknown prepared statement
      {"0800", kStatement},  {"08", kStatement},    {"", kStatement},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    for (const DriverRow* driver : {&kOther, &kPsqlOdbc, &kMariaDb, &kSqlite}) {
      SCOPED_TRACE(driver->name);
      const FailureClass failure = ClassifyFailure(ErrorWith({{c.state, 0}}), *driver);
      EXPECT_EQ(failure.outcome, c.outcome);
      EXPECT_EQ(failure.deciding_record, 0u);
    }
  }
}

TEST(FailureClassTest, NativeCodesCountForTheirDriverAlone) {
  const struct {
    const DriverRow* driver;
    const char* state;
    SQLINTEGER native;
    FailureOutcome outcome;
  } cases[] = {
      {&kMariaDb, "HY000", 2013, kRetry},  // lost connection during the query
      {&kMariaDb, "HY000", 2006, kRetry},  // server gone away
      {&kMariaDb, "HY000", 2055, kRetry},  // lost connection, with the system's error
      {&kMariaDb, "HY000", 2002, kRetry},  // no server at the socket
      {&kMariaDb, "70100", 1927, kRetry},  // the connection was killed
      {&kMariaDb, "HY000", 1053, kRetry},  // the server shuts down
      {&kMariaDb, "HY000", 1047, kRetry},  // WSREP has not yet prepared node for application use
      {&kMariaDb, "HY000", 4031, kRetry},  // disconnected for inactivity
      {&kMariaDb, "HY000", 1205, kRetry},  // lock wait timeout
      {&kMariaDb, "40001", 1213, kRetry},  // deadlock
      {&kMariaDb, "HY018", 1969, kRetry},  // max_statement_time exceeded
      {&kMariaDb, "08004", 1040, kRetry},  // too many connections
      {&kMariaDb, "28000", 1045, kLogin},  // access denied: user or password
      {&kMariaDb, "42000", 1044, kLogin},  // access denied to the database
      {&kMariaDb, "42000", 1049, kLogin},  // unknown database
      {&kMariaDb, "70100", 1317, kStatement},  // a query interrupted (KILL QUERY)
      {&kMariaDb, "42S22", 1054, kStatement},  // unknown column
      {&kMariaDb, "42S02", 1146, kStatement},  // unknown table
      {&kMariaDb, "22012", 1365, kStatement},  // division by zero
      {&kSqlite, "HY000", 5, kRetry},  // database is locked
      {&kSqlite, "HY000", 6, kRetry},
      {&kSqlite, "HY000", 1, kStatement},  // integer overflow, syntax, unknown table
      // psqlODBC's codes are its own: 1 for every error of the server.
      {&kPsqlOdbc, "22012", 1, kStatement},
      {&kPsqlOdbc, "HY000", 2013, kStatement},
      {&kPsqlOdbc, "42000", 1049, kStatement},
      {&kPsqlOdbc, "HY000", 5, kStatement},
      {&kOther, "HY000", 2013, kStatement},
      {&kOther, "HY000", 1205, kStatement},
      {&kOther, "28000", 1045, kLogin},
      {&kOther, "HY000", 5, kStatement},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.driver->name) + " " + c.state + " " + std::to_string(c.native));
    EXPECT_EQ(ClassifyFailure(ErrorWith({{c.state, c.native}}), *c.driver).outcome, c.outcome);
  }
}

TEST(FailureClassTest, TheWeightiestRecordDecides) {
  const struct {
    std::vector<DiagnosticRecord> records;
    FailureOutcome outcome;
    size_t deciding;
  } cases[] = {
      {{{"42P01", 7}, {"08S01", 0}}, kRetry, 1},
      {{{"42P01", 7}, {"42P01", 0}}, kStatement, 0},
      {{{"08001", 0}, {"28P01", 0}}, kLogin, 1},
      {{{"28P01", 0}, {"08001", 0}}, kLogin, 0},
      {{{"01000", 0}, {"22012", 0}}, kStatement, 0},
      {{{"57014", 0}, {"HY008", 0}}, kRetry, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.records.front().state + " " + c.records.back().state);
    const FailureClass failure = ClassifyFailure(ErrorWith(c.records), kOther);
    EXPECT_EQ(failure.outcome, c.outcome);
    EXPECT_EQ(failure.deciding_record, c.deciding);
  }
}

TEST(FailureClassTest, TheToolsOwnErrorsAreTheStatements) {
  // They have no records: a closed query, a value that no literal can hold.
  const FailureClass failure = ClassifyFailure(ErrorWith({}), kMariaDb);
  EXPECT_EQ(failure.outcome, kStatement);
  EXPECT_FALSE(failure.deciding_record);
}

}  // namespace
