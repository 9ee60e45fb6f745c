// A data source that lists two PostgreSQL hosts (pqopt host=A,B port=P,Q): libpq tries them
// in turn and the run logs in to the first that answers. A first host that takes the
// connection but never answers (a server stopped with SIGSTOP, whose kernel still accepts)
// holds the login for the driver's login timeout, which libpq spends on each host: the
// driver gets a share of the run's bound per host, so that the second host is reached
// within the bound and the run goes through.

#include <gtest/gtest.h>

#include "harness.h"

namespace {

TEST(FailoverE2e, AFirstHostThatDoesNotAnswerLeavesTheLoginToTheSecond) {
  PrivatePgServer first;
  PrivatePgServer second;
  const PgServer& one = first.facts();
  const PgServer& two = second.facts();
  ASSERT_EQ(one.Exec("CREATE TABLE wer AS SELECT 'eins'::text AS name;"), 0);
  ASSERT_EQ(two.Exec("CREATE TABLE wer AS SELECT 'zwei'::text AS name;"), 0);
  ToolTree tree;
  tree.AddDataSource("DB", {"Driver=PostgreSQL ANSI", "Database=" + one.database,
                            "pqopt=host=" + one.host + "," + two.host + " port=" + one.port +
                                "," + two.port});
  tree.WriteLogin("PGSQL", "DB", one.user, one.password);
  tree.WriteStatements("PGSQL", "[EXPORT]\nSQL001=SELECT name, '$parm01' FROM wer\n");
  // A run that is not logged in when the bound runs out ends with 4.
  RunOptions options;
  options.env["QUARNELSTROBEX_TIMEOUT"] = "6";

  RunResult r = tree.Run({"EXPORT", "T1", "out.dta", "1"}, options);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(ReadFile(tree.work() / "out.dta"), "\"eins\",\"T1\"\r\n");
  {
    StoppedProcess stopped(first.PostmasterPid());
    r = tree.Run({"EXPORT", "T1", "out.dta", "1"}, options);
  }
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.out, "1 Saetze kopiert in Datei out.dta \n");
  EXPECT_EQ(ReadFile(tree.work() / "out.dta"), "\"zwei\",\"T1\"\r\n");
}

}  // namespace
