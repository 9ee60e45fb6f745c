// Which database errors end the run as a failed connection or server rather than as a refused
// statement: the SQLSTATE of any diagnostic record decides, and for the MariaDB driver also
// the codes of its client library and of the server.

#include "query/connection_fault.h"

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

TEST(ConnectionFaultTest, TheSqlStateDecides) {
  const struct {
    const char* state;
    bool fault;
  } cases[] = {
      {"08S01", true},   // communication link failure
      {"08001", true},   {"08003", true}, {"08006", true}, {"08P01", true},
      {"57P01", true},   // admin shutdown, pg_terminate_backend
      {"57P02", true},   {"57P03", true},
      {"57014", false},  // a statement cancelled (statement_timeout)
      {"40001", true},   // serialization failure, conflict with recovery, a Galera conflict
      {"40P01", true},   // deadlock
      {"40002", false},  // integrity constraint violation at commit
      {"53300", true},   // too many connections
      {"53100", true},   {"53200", true},
      {"HYT00", true},   {"HYT01", true},
      {"HY000", false},  {"HY008", false},
      {"42703", false},  // unknown column
      {"42P01", false},  {"42S22", false}, {"42601", false}, {"42501", false},
      {"22012", false},  // division by zero
      {"26000", false},  // unknown prepared statement
      {"0800", false},   {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    for (const DriverRow* driver : {&kOther, &kPsqlOdbc, &kMariaDb}) {
      EXPECT_EQ(IsConnectionFault(ErrorWith({{c.state, 0}}), *driver), c.fault);
    }
  }
}

TEST(ConnectionFaultTest, AnyRecordMaySayIt) {
  EXPECT_TRUE(IsConnectionFault(ErrorWith({{"42P01", 7}, {"08S01", 0}}), kOther));
  EXPECT_FALSE(IsConnectionFault(ErrorWith({{"42P01", 7}, {"42P01", 0}}), kOther));
  // The tool's own errors have no records.
  EXPECT_FALSE(IsConnectionFault(ErrorWith({}), kMariaDb));
}

TEST(ConnectionFaultTest, MariaDbCodesCountForThatDriverAlone) {
  const struct {
    const char* state;
    SQLINTEGER native;
    bool fault;
  } cases[] = {
      {"HY000", 2013, true},   // lost connection during the query
      {"HY000", 2006, true},   // server gone away
      {"HY000", 2055, true},   // lost connection, with the system's error
      {"70100", 1927, true},   // the connection was killed
      {"HY000", 1053, true},   // the server shuts down
      {"HY000", 1047, true},   // WSREP has not yet prepared node for application use
      {"HY000", 4031, true},   // disconnected for inactivity
      {"70100", 1317, false},  // a query interrupted (KILL QUERY)
      {"HY000", 1205, false},  // lock wait timeout
      {"42S22", 1054, false},  // unknown column
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.native);
    EXPECT_EQ(IsConnectionFault(ErrorWith({{c.state, c.native}}), kMariaDb),
              c.fault);
    EXPECT_FALSE(IsConnectionFault(ErrorWith({{c.state, c.native}}), kPsqlOdbc));
    EXPECT_FALSE(IsConnectionFault(ErrorWith({{c.state, c.native}}), kOther));
  }
}

}  // namespace
