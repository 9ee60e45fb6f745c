// psqlODBC registered as Debian registers it (CommLog=1 in the driver's entry): a run leaves no
// communication log in the temporary directory, for a login that succeeds and one that fails,
// through either driver. A data source that asks for the log (CommLog=1) gets it, password and
// all, as the driver writes it.

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

// The driver's log of the run `pid`: /tmp/psqlodbc_<program>_<user><pid>.log.
std::vector<fs::path> DriverLogs(pid_t pid) {
  const passwd* user = getpwuid(getuid());
  const std::string ending = std::string(user ? user->pw_name : "") + std::to_string(pid) + ".log";
  std::vector<fs::path> logs;
  for (const auto& entry : fs::directory_iterator("/tmp")) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("psqlodbc_") && name.ends_with(ending)) logs.push_back(entry.path());
  }
  return logs;
}

TEST(DriverLogE2eTest, NoCommunicationLogUnderDebiansRegistrationUnlessTheDataSourceAsks) {
  const std::optional<PgServer> pg = FindPgServer();
  ASSERT_TRUE(pg) << "the PostgreSQL server of the test run is not there";
  ToolTree tree;
  WriteFile(tree.root() / "odbc" / "odbcinst.ini",
            "[PostgreSQL ANSI]\nDescription=PostgreSQL ODBC driver (ANSI version)\n"
            "Driver=psqlodbca.so\nSetup=libodbcpsqlS.so\nDebug=0\nCommLog=1\nUsageCount=1\n\n"
            "[PostgreSQL Unicode]\nDescription=PostgreSQL ODBC driver (Unicode version)\n"
            "Driver=psqlodbcw.so\nSetup=libodbcpsqlS.so\nDebug=0\nCommLog=1\nUsageCount=1\n");
  pg->AddDataSource(tree, "ANSI");
  pg->AddDataSource(tree, "UNICODE", {"Driver=PostgreSQL Unicode"});
  pg->AddDataSource(tree, "AUS", {"CommLog=0"});
  pg->AddDataSource(tree, "PROTOKOLL", {"CommLog=1"});
  tree.WriteStatements("PGSQL", "[EXPORT]\nSQL001=SELECT 'eins'\n");
  const struct {
    const char* dsn;
    bool right_password;
    bool logged;
  } cases[] = {
      {"ANSI", true, false},      {"ANSI", false, false}, {"UNICODE", true, false},
      {"UNICODE", false, false},  {"AUS", true, false},   {"PROTOKOLL", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.dsn) + (c.right_password ? ", login" : ", wrong password"));
    const std::string password = c.right_password ? pg->password : "falsch-4711";
    tree.WriteLogin("PGSQL", c.dsn, pg->user, password);
    RunningTool tool = StartTool(tree, {"EXPORT", "T1", "out.dta", "1"});
    const pid_t pid = tool.pid();
    const RunResult r = tool.Wait();
    EXPECT_EQ(r.exit_code, c.right_password ? 0 : 4) << r.out;
    const std::vector<fs::path> logs = DriverLogs(pid);
    if (!c.logged) {
      for (const fs::path& log : logs) ADD_FAILURE() << log << ":\n" << ReadFile(log);
      continue;
    }
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(ReadFile(logs[0]).find("password='" + password + "'"), std::string::npos);
    fs::remove(logs[0]);
  }
}

}  // namespace
