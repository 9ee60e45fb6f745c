// Database errors: a rejected statement and a statement without a result are reported and
// the run goes on; a failed login, a missing server, a connection lost while a statement runs
// or in the middle of a result end the run before the download file is touched, with the
// code of what the failure asks for.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <tuple>

#include "harness.h"

namespace {

const char* const kClosed = "Qry1: Operation bei geschlossener Datenmenge nicht ausführbar";

// The two messages of a statement that fails at open; the working statement is shown with
// the CR LF that ends the query's statement text.
std::string OpenFailure(const std::string& statement, const std::string& reason) {
  return "Exception bei Datenbank Open\n" + statement + "\r\n" + reason +
         "\n\nException bei Datenbank FindFirst\n" + statement + "\r\n" + kClosed + "\n\n";
}

struct RejectedCase {
  const char* name;
  EngineDb::Engine engine;
  const char* statement;
};

void PrintTo(const RejectedCase& c, std::ostream* os) { *os << c.name; }

class RejectedStatementTest : public ::testing::TestWithParam<RejectedCase> {};

// The list values are whole statements: a good one, the rejected one, another good one. The
// rows of the good ones are written, and the exit code tells that one run was refused.
TEST_P(RejectedStatementTest, IsReportedAndCountsAsNoRowWhileTheRunGoesOn) {
  const RejectedCase& c = GetParam();
  ToolTree tree;
  EngineDb db(tree, c.engine);
  db.Exec(std::string("CREATE TABLE gut (nr INTEGER, wert TEXT);"
                      "INSERT INTO gut VALUES (1, 'eins'), (2, 'zwei');"
                      "CREATE TABLE liste (nr INTEGER, stmt TEXT);"
                      "INSERT INTO liste VALUES (1, 'SELECT wert FROM gut WHERE nr = 1'), (2, '") +
          c.statement + "'), (3, 'SELECT wert FROM gut WHERE nr = 2');");
  db.WriteStatements(
      "[GETFIR1]\nSQL001=SELECT stmt FROM liste ORDER BY nr\n[LAUF]\nSQL001=$parm02\n");

  RunResult r = tree.Run({"LAUF", "T1", "out.dta", "1"});
  EXPECT_EQ(r.exit_code, 8);
  EXPECT_EQ(MaskDriverText(r.out), OpenFailure(std::string(" ") + c.statement + " ", "<Treiber>") +
                                       "2 Saetze kopiert in Datei out.dta \n");
  EXPECT_EQ(ReadFile(tree.work() / "out.dta"), "\"eins\"\r\n\"zwei\"\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    QueryErrorsE2e, RejectedStatementTest,
    ::testing::Values(
        RejectedCase{"SqliteSyntaxError", EngineDb::kSqlite, "SELEC wert FROM gut"},
        RejectedCase{"SqliteUnknownTable", EngineDb::kSqlite, "SELECT wert FROM fehlt"},
        RejectedCase{"SqliteUnknownColumn", EngineDb::kSqlite, "SELECT nichtda FROM gut"},
        RejectedCase{"PostgresSyntaxError", EngineDb::kPostgres, "SELEC wert FROM gut"},
        RejectedCase{"PostgresUnknownTable", EngineDb::kPostgres, "SELECT wert FROM fehlt"},
        RejectedCase{"PostgresUnknownColumn", EngineDb::kPostgres, "SELECT nichtda FROM gut"},
        RejectedCase{"PostgresErrorWhileRunning", EngineDb::kPostgres,
                     "SELECT 10 / (nr - 2) FROM gut"},
        RejectedCase{"MariaDbUnknownColumn", EngineDb::kMariaDb, "SELECT nichtda FROM gut"}),
    [](const ::testing::TestParamInfo<RejectedCase>& info) { return info.param.name; });

class ChangingStatementTest : public ::testing::TestWithParam<EngineDb::Engine> {};

// An UPDATE has no result: it is reported like a failed open, but it has run and its change
// is committed, as another connection sees after each of two runs.
TEST_P(ChangingStatementTest, IsExecutedAndCommittedAndReported) {
  ToolTree tree;
  EngineDb db(tree, GetParam());
  db.Exec("CREATE TABLE konto (name TEXT, stand INTEGER);"
          "INSERT INTO konto VALUES ('T1', 10), ('T2', 20);");
  db.WriteStatements("[BUCHEN]\nSQL001=UPDATE konto SET stand = stand + 1\n"
                     "SQL002=WHERE name = '$parm01'\n");
  WriteFile(tree.work() / "out.dta", "alt\r\n");
  const std::string statement = " UPDATE konto SET stand = stand + 1 WHERE name = 'T1' ";
  for (const char* expected : {"11|20\n", "12|20\n"}) {
    RunResult r = tree.Run({"BUCHEN", "T1", "out.dta", "1"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, OpenFailure(statement, "Fehler beim Erstellen des Cursor-Handle") +
                         "0 Saetze kopiert in Datei out.dta \n");
    EXPECT_EQ(db.Query("SELECT a.stand, b.stand FROM konto a, konto b "
                       "WHERE a.name = 'T1' AND b.name = 'T2';"),
              expected);
  }
  EXPECT_EQ(ReadFile(tree.work() / "out.dta"), "alt\r\n");
}

INSTANTIATE_TEST_SUITE_P(QueryErrorsE2e, ChangingStatementTest,
                         ::testing::Values(EngineDb::kSqlite, EngineDb::kPostgres),
                         [](const auto& info) { return std::string(EngineName(info.param)); });

// Cases of a database that cannot be reached: the first prepare fails, which ends the run
// with the code of what it asks for, and a reason line that says it.
struct UnreachableCase {
  const char* name;
  enum { kUnknownSqliteSource, kWrongPassword, kNoServer } kind;
  const char* statements;
  std::string statement;  // the statement in the message: the first one prepared
  int exit_code;
  std::string reason_start;  // after "QUARNELSTROBEX.EXE: Datenbank Prepare, Datenquelle "
  std::string reason_end;
};

void PrintTo(const UnreachableCase& c, std::ostream* os) { *os << c.name; }

class UnreachableTest : public ::testing::TestWithParam<UnreachableCase> {};

TEST_P(UnreachableTest, EndsAtTheFirstPrepareWithTheCodeOfItsClass) {
  const UnreachableCase& c = GetParam();
  ToolTree tree;
  std::optional<PgServer> server = FindPgServer();
  ASSERT_TRUE(server);
  const std::string wrong_password = "falsch-Kennwort-0815";
  switch (c.kind) {
    case UnreachableCase::kUnknownSqliteSource:
      tree.WriteLogin("SQLITE", "nosuchdsn", "leser", "geheim");
      tree.WriteStatements("SQLITE", c.statements);
      break;
    case UnreachableCase::kWrongPassword:
      server->AddDataSource(tree, "DB");
      tree.WriteLogin("PGSQL", "DB", server->user, wrong_password);
      tree.WriteStatements("PGSQL", c.statements);
      break;
    case UnreachableCase::kNoServer: {
      // A socket directory in which no server listens.
      fs::create_directories(tree.root() / "nosock");
      PgServer absent = *server;
      absent.host = (tree.root() / "nosock").string();
      absent.AddDataSource(tree, "DB");
      tree.WriteLogin("PGSQL", "DB", server->user, server->password);
      tree.WriteStatements("PGSQL", c.statements);
      break;
    }
  }
  for (const char* flag : {"0", "1"}) {
    SCOPED_TRACE(flag);
    WriteFile(tree.work() / "out.dta", "alt");
    RunResult r = tree.Run({"EXPORT", "T1", "out.dta", flag});
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(MaskDriverText(r.out),
              "Exception bei Datenbank Prepare\n" + c.statement + "\r\n<Treiber>\n\n");
    EXPECT_EQ(r.out.find(wrong_password), std::string::npos);
    EXPECT_EQ(r.out.find(server->password), std::string::npos);
    EXPECT_TRUE(r.err.starts_with("QUARNELSTROBEX.EXE: Datenbank Prepare, Datenquelle " +
                                  c.reason_start))
        << r.err;
    EXPECT_TRUE(r.err.ends_with(c.reason_end + "\n")) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.find(wrong_password), std::string::npos);
    EXPECT_EQ(r.err.find(server->password), std::string::npos);
    EXPECT_EQ(ReadFile(tree.work() / "out.dta"), "alt");
  }
}

const char* const kExport = "[EXPORT]\nSQL001=SELECT 1\n";
const char* const kWithList =
    "[GETFIR1]\nSQL001=SELECT '$parm01'\n[EXPORT]\nSQL001=SELECT '$parm02'\n";

INSTANTIATE_TEST_SUITE_P(
    QueryErrorsE2e, UnreachableTest,
    ::testing::Values(
        UnreachableCase{"UnknownDataSource", UnreachableCase::kUnknownSqliteSource, kExport,
                        " SELECT 1 ", 11, "nosuchdsn: SQLSTATE IM002, Code 0: ",
                        "; Anmeldung oder Datenquelle berichtigen; ein neuer Lauf hilft nicht"},
        UnreachableCase{"UnknownDataSourceAtListStatement",
                        UnreachableCase::kUnknownSqliteSource, kWithList, " SELECT 'T1' ", 11,
                        "nosuchdsn: SQLSTATE IM002, Code 0: ",
                        "; Anmeldung oder Datenquelle berichtigen; ein neuer Lauf hilft nicht"},
        // psqlODBC gives a refused login as a connection that failed, the server's words
        // inside its text.
        UnreachableCase{"WrongPassword", UnreachableCase::kWrongPassword, kExport, " SELECT 1 ",
                        4, "DB: SQLSTATE 08001, Code 101: ", "; ein neuer Lauf kann gelingen"},
        UnreachableCase{"NoServer", UnreachableCase::kNoServer, kWithList, " SELECT 'T1' ", 4,
                        "DB: SQLSTATE 08001, Code 101: ", "; ein neuer Lauf kann gelingen"}),
    [](const ::testing::TestParamInfo<UnreachableCase>& info) { return info.param.name; });

TEST(QueryErrorsLoginE2eTest, RightPasswordLogsIn) {
  ToolTree tree;
  EngineDb db(tree, EngineDb::kPostgres);
  db.WriteStatements("[EXPORT]\nSQL001=SELECT current_user, '$parm01'\n");
  RunResult r = tree.Run({"EXPORT", "T1", "out.dta", "1"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "1 Saetze kopiert in Datei out.dta \n");
  EXPECT_EQ(ReadFile(tree.work() / "out.dta"), "\"quarnel\",\"T1\"\r\n");
}

// Login values go to the database as they stand, whatever characters they hold.
TEST(QueryErrorsLoginE2eTest, PasswordWithPunctuationLogsIn) {
  ToolTree tree;
  EngineDb db(tree, EngineDb::kPostgres);
  std::optional<PgServer> server = FindPgServer();
  ASSERT_TRUE(server);
  const std::string role = "q_" + std::to_string(getpid());
  const std::string password = "p a;s{s}=w'o\"rd ";
  std::string literal;
  for (char ch : password) literal += ch == '\'' ? "''" : std::string(1, ch);
  ASSERT_EQ(server->Exec("CREATE ROLE " + role + " LOGIN PASSWORD '" + literal + "';", true), 0);
  tree.WriteLogin(db.db_system(), "DB", role, password);
  db.WriteStatements("[EXPORT]\nSQL001=SELECT current_user\n");
  RunResult r = tree.Run({"EXPORT", "T1", "out.dta", "1"});
  server->Exec("DROP ROLE " + role + ";", true);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "1 Saetze kopiert in Datei out.dta \n");
  EXPECT_EQ(ReadFile(tree.work() / "out.dta"), "\"" + role + "\"\r\n");
}

// The tool's own message is written in the character set of the locale.
TEST(QueryErrorsLocaleE2eTest, ClosedQueryMessageInLatin1) {
  ToolTree tree;
  EngineDb db(tree, EngineDb::kSqlite);
  db.WriteStatements("[EXPORT]\nSQL001=SELECT x FROM fehlt\n");
  RunOptions options;
  options.env["LC_ALL"] = "de_DE";
  RunResult r = tree.Run({"EXPORT", "T1", "out.dta", "1"}, options);
  EXPECT_EQ(r.exit_code, 8);
  EXPECT_NE(r.out.find("\r\nQry1: Operation bei geschlossener Datenmenge nicht ausf\xFChrbar\n\n"),
            std::string::npos)
      << r.out;
}

struct FetchFailureCase {
  const char* name;
  std::string statement;
  // The data source's own settings; none: the rows come through the cursor that the tool asks
  // the driver for.
  std::vector<std::string> data_source;
  int exit_code;
  std::string reason;  // after "QUARNELSTROBEX.EXE: Datenbank FindNext, Datenquelle DB: "
  std::string outcome;  // the end of the reason line
};

void PrintTo(const FetchFailureCase& c, std::ostream* os) { *os << c.name; }

class FetchFailureTest : public ::testing::TestWithParam<FetchFailureCase> {};

const char* const kTerminatedAtRow5000 =
    "SELECT g, CASE WHEN g = 5000 THEN pg_terminate_backend(pg_backend_pid()) END"
    " FROM generate_series(1, 200000) g";
const char* const kErrorAtRow5000 = "SELECT g, 10 / (g - 5000) FROM generate_series(1, 200000) g";

// With a cursor the rows come in blocks of 100 (or of the tool's size), so an error at row
// 5000 shows at a later fetch, after many rows have been read: the run ends with the code of
// what the error asks for, and the target stays as it was. The session ended by the server
// in the middle of the cursor is a clean database error, whether the data source or the
// tool asked for the cursor.
TEST_P(FetchFailureTest, InTheMiddleOfAResultEndsTheRunWithTheCodeOfItsClass) {
  const FetchFailureCase& c = GetParam();
  ToolTree tree;
  EngineDb db(tree, EngineDb::kPostgres, c.data_source);
  db.WriteStatements("[EXPORT]\nSQL001=" + c.statement + "\n");
  const std::string old = "\"alt\"\r\n\"bleibt\"";
  for (const char* flag : {"0", "1"}) {
    SCOPED_TRACE(flag);
    WriteFile(tree.work() / "out.dta", old);
    RunResult r = tree.Run({"EXPORT", "T1", "out.dta", flag});
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(MaskDriverText(r.out),
              "Exception bei Datenbank FindNext\n " + c.statement + " \r\n<Treiber>\n\n");
    EXPECT_TRUE(r.err.starts_with("QUARNELSTROBEX.EXE: Datenbank FindNext, Datenquelle DB: " +
                                  c.reason))
        << r.err;
    EXPECT_TRUE(r.err.ends_with(c.outcome)) << r.err;
    EXPECT_EQ(ReadFile(tree.work() / "out.dta"), old);
  }
}

INSTANTIATE_TEST_SUITE_P(
    QueryErrorsE2e, FetchFailureTest,
    ::testing::Values(
        // 08S01 or 57P01, as the driver sees the end first.
        FetchFailureCase{"ConnectionTerminated", kTerminatedAtRow5000,
                         {"UseDeclareFetch=1", "Fetch=100"}, 4, "SQLSTATE ",
                         "; ein neuer Lauf kann gelingen\n"},
        FetchFailureCase{"ConnectionTerminatedUnderTheToolsCursor", kTerminatedAtRow5000, {}, 4,
                         "SQLSTATE ", "; ein neuer Lauf kann gelingen\n"},
        FetchFailureCase{"ErrorInALaterRow", kErrorAtRow5000, {"UseDeclareFetch=1", "Fetch=100"},
                         8, "SQLSTATE 22012, Code 1: ", "; Anweisung berichtigen\n"},
        FetchFailureCase{"ErrorInALaterRowUnderTheToolsCursor", kErrorAtRow5000, {}, 8,
                         "SQLSTATE 22012, Code 1: ", "; Anweisung berichtigen\n"}),
    [](const ::testing::TestParamInfo<FetchFailureCase>& info) { return info.param.name; });

struct LostCase {
  const char* name;
  EngineDb::Engine engine;
  const char* sleep;  // an expression that waits half a minute
  // The session other than the asking one whose statement holds `marker`, and the statement
  // that ends it.
  const char* find_session;
  const char* end_session;
};

void PrintTo(const LostCase& c, std::ostream* os) { *os << c.name; }

class ConnectionLostTest : public ::testing::TestWithParam<LostCase> {};

// The session of the run is ended by another one while the first statement run executes: the
// open fails with the connection, not with the statement, so the run ends there as a
// database error, with the one block of the open; no further statement runs, and the
// download file stays as it was.
TEST_P(ConnectionLostTest, WhileAStatementRunsEndsTheRunWithCodeFour) {
  using namespace std::chrono_literals;
  const LostCase& c = GetParam();
  ToolTree tree;
  EngineDb db(tree, c.engine);
  db.Exec("CREATE TABLE liste (wert TEXT); INSERT INTO liste VALUES ('eins'), ('zwei');");
  const std::string marker = "verloren_" + std::to_string(getpid());
  const std::string sql = std::string("SELECT '$parm02', ") + c.sleep + ", '" + marker + "'";
  db.WriteStatements("[GETFIR1]\nSQL001=SELECT wert FROM liste ORDER BY wert\n[LAUF]\nSQL001=" +
                     sql + "\n");
  std::string find = c.find_session;
  find.replace(find.find("MARKER"), 6, marker);
  for (const char* flag : {"0", "1"}) {
    SCOPED_TRACE(flag);
    WriteFile(tree.work() / "out.dta", "alt");
    RunningTool tool = StartTool(tree, {"LAUF", "T1", "out.dta", flag});
    std::string session;
    for (const auto give_up = std::chrono::steady_clock::now() + 30s;
         session.empty() && !tool.Ended(); std::this_thread::sleep_for(20ms)) {
      ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the statement did not start";
      session = db.Query(find);
    }
    ASSERT_FALSE(session.empty()) << tool.Wait().out;
    session.pop_back();  // the line end
    std::string end = c.end_session;
    db.Exec(end.replace(end.find("SESSION"), 7, session));
    const RunResult r = tool.Wait();
    EXPECT_EQ(r.exit_code, 4);
    std::string statement = sql;
    statement.replace(statement.find("$parm02"), 7, "eins");
    EXPECT_EQ(MaskDriverText(r.out),
              "Exception bei Datenbank Open\n " + statement + " \r\n<Treiber>\n\n");
    EXPECT_EQ(ReadFile(tree.work() / "out.dta"), "alt");
  }
}

INSTANTIATE_TEST_SUITE_P(
    QueryErrorsE2e, ConnectionLostTest,
    ::testing::Values(
        // The driver reads the whole result at the execute, where the loss shows.
        LostCase{"PostgresBackendTerminated", EngineDb::kPostgres, "pg_sleep(30)",
                 "SELECT pid FROM pg_stat_activity WHERE query LIKE '%MARKER%'"
                 " AND pid <> pg_backend_pid();",
                 "SELECT pg_terminate_backend(SESSION);"},
        LostCase{"MariaDbConnectionKilled", EngineDb::kMariaDb, "SLEEP(30)",
                 "SELECT id FROM information_schema.processlist WHERE info LIKE '%MARKER%'"
                 " AND id <> CONNECTION_ID();",
                 "KILL CONNECTION SESSION;"}),
    [](const ::testing::TestParamInfo<LostCase>& info) { return info.param.name; });

}  // namespace
