// What a run waits for outside itself is bounded by QUARNELSTROBEX_TIMEOUT. A database server
// that stops answering (SIGSTOP) before the login, during the execute or in the middle of the
// rows ends the run within a few seconds of the bound as a database error (exit 4), and a
// download file that another process keeps locked ends it as a download file that could not
// be written (exit 6); either way the download file keeps its old content and TMPDIR is left
// empty. Without the variable only the login is bounded, by 30 seconds. The servers that are
// stopped are the tests' own: the shared ones serve other tests meanwhile.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>

#include "harness.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kOld = "\"alt\"\r\n\"bleibt\"\r\n";
// The bound of most cases, and how much later than it the run must have ended.
constexpr int kBound = 3;
constexpr double kLatest = 20;

std::string Seconds(int seconds) {
  return std::to_string(seconds) + (seconds == 1 ? " Sekunde" : " Sekunden");
}

// The block of a database that did not answer, for a statement of one line.
std::string TimeoutBlock(const std::string& operation, const std::string& sql, int seconds) {
  return "Exception bei Datenbank " + operation + "\n " + sql + " \r\n" +
         "Die Datenbank hat nicht innerhalb von " + Seconds(seconds) + " geantwortet\n\n";
}

enum class Driver {
  kComesBack,
  kStaysAway,
  kEither,  // comes back where the machine keeps up, else the grace runs out first
};

// The output of a run that ends with the trace line of the bound of `what` (`seconds`) and
// `block`, and between them the line that the run ends without the driver as `driver` says.
void ExpectTimeoutEnding(const std::string& out, const std::string& what, int seconds,
                         const std::string& block, Driver driver) {
  const std::string trace = "Zeitgrenze der " + what + " abgelaufen: " + Seconds(seconds) + "\n";
  const std::string left = "Der ODBC-Treiber kehrt nicht zurueck; der Lauf endet ohne ihn\n";
  const bool came_back = out.ends_with(trace + block);
  const bool stayed_away = out.ends_with(trace + left + block);
  const bool expected = driver == Driver::kComesBack   ? came_back
                        : driver == Driver::kStaysAway ? stayed_away
                                                       : came_back || stayed_away;
  EXPECT_TRUE(expected) << out;
}

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A tool tree whose statement EXPORT is `sql`, with an old download file out.dta, and the
// options of a run with `timeout` (none when empty) and a TMPDIR of its own.
struct StallRun {
  ToolTree tree;
  fs::path temporary = tree.root() / "tmp";
  RunOptions options;

  StallRun(const std::string& db_system, const std::string& sql, const std::string& timeout) {
    tree.WriteStatements(db_system, "[EXPORT]\nSQL001=" + sql + "\n");
    WriteFile(tree.work() / "out.dta", kOld);
    fs::create_directories(temporary);
    options.env["TMPDIR"] = temporary.string();
    if (!timeout.empty()) options.env["QUARNELSTROBEX_TIMEOUT"] = timeout;
  }
  RunningTool Start(const std::vector<std::string>& extra = {}) const {
    std::vector<std::string> args{"EXPORT", "T1", "out.dta", "1"};
    args.insert(args.end(), extra.begin(), extra.end());
    return StartTool(tree, args, options);
  }
  // The download file and TMPDIR are as they were before the run.
  void ExpectUntouched() const {
    EXPECT_EQ(ReadFile(tree.work() / "out.dta"), kOld);
    EXPECT_TRUE(fs::is_empty(temporary));
  }
};

// Waits until the statement's sequence `fortschritt` has counted `pauses`, or the run has
// ended: on a slow machine its bound may run out first, which ends it the same way.
void WaitForProgress(const PgServer& pg, int pauses, const RunningTool& tool) {
  const auto give_up = Clock::now() + 30s;
  const std::string sql = "SELECT CASE WHEN is_called THEN last_value ELSE 0 END FROM fortschritt;";
  while (!tool.Ended() && std::stoi(pg.Query(sql)) < pauses) {
    ASSERT_LT(Clock::now(), give_up) << "the rows did not come";
    std::this_thread::sleep_for(20ms);
  }
}

// Stops the server process of the run's session, found by `condition`, unless the run has
// ended before.
void StopSession(const PrivatePgServer& server, const std::string& condition,
                 const RunningTool& tool, std::optional<StoppedProcess>& stopped) {
  for (const auto give_up = Clock::now() + 30s; !tool.Ended(); std::this_thread::sleep_for(20ms)) {
    ASSERT_LT(Clock::now(), give_up) << "the statement did not start";
    if (const pid_t backend = server.ClientBackend(condition); backend > 0) {
      stopped.emplace(backend);
      return;
    }
  }
}

enum class Stall {
  kPostmasterBeforeLogin,  // the server takes no new session
  kBackendInStatement,     // the run's session, once its statement runs
  kBackendAfterRows,       // the run's session, once it has sent rows
  kNone,                   // the statement only takes long; its cancel works
};

struct PgStallCase {
  const char* name;
  std::vector<std::string> data_source;
  std::string sql;
  Stall stall;
  const char* operation;  // the operation that the block names
  // Whether the driver comes back by itself or from the cancel, or the run ends without it.
  Driver driver;
};

void PrintTo(const PgStallCase& c, std::ostream* os) { *os << c.name; }

class PgStallTest : public ::testing::TestWithParam<PgStallCase> {};

// Rows of about 220 bytes; every 2000th pauses the server for 0.1 s and counts in the
// sequence, so that the rows come for minutes and the test sees how far they got. The series
// stands in the select list, where the server makes its rows as they are fetched (in FROM
// it would make all of them first). With a sort memory of 1M a run that reads the rows as
// they come has written run files to TMPDIR by the time its server stops.
const std::string kSlowRows =
    "SELECT g, repeat('x', 200) AS fueller, CASE WHEN g % 2000 = 0 THEN pg_sleep(0.1)::text ||"
    " nextval('fortschritt') END AS fortschritt FROM (SELECT generate_series(1, 10000000) AS g)"
    " AS reihe";
const std::string kLongSleep = "SELECT pg_sleep(60) AS warten";

TEST_P(PgStallTest, EndsAsDatabaseErrorWithinAFewSecondsOfTheBound) {
  const PgStallCase& c = GetParam();
  PrivatePgServer server;
  const PgServer& pg = server.facts();
  ASSERT_EQ(pg.Exec("CREATE SEQUENCE fortschritt;"), 0);
  StallRun run("PGSQL", c.sql, std::to_string(kBound));
  pg.AddDataSource(run.tree, "DB", c.data_source);
  run.tree.WriteLogin("PGSQL", "DB", pg.user, pg.password);
  run.options.env["QUARNELSTROBEX_SORT_MEMORY"] = "1M";

  std::optional<StoppedProcess> stopped;
  if (c.stall == Stall::kPostmasterBeforeLogin) stopped.emplace(server.PostmasterPid());
  const Clock::time_point start = Clock::now();
  RunningTool tool = run.Start({"/D"});
  if (c.stall == Stall::kBackendInStatement) {
    StopSession(server, "state = 'active' AND query LIKE '%pg_sleep(60)%'", tool, stopped);
  }
  if (c.stall == Stall::kBackendAfterRows) {
    WaitForProgress(pg, 3, tool);
    if (!HasFatalFailure()) StopSession(server, "true", tool, stopped);
  }
  if (HasFatalFailure()) return;
  // A session stopped before the bound can have run out never sees the cancel. One stopped
  // later, on a slow machine, may have answered it before.
  const bool stopped_in_time = stopped && SecondsSince(start) < kBound;
  const RunResult r = tool.Wait();
  const double seconds = SecondsSince(start);
  stopped.reset();

  EXPECT_EQ(r.exit_code, 4) << r.out;
  ExpectTimeoutEnding(
      r.out, std::string(c.operation) == "Prepare" ? "Anmeldung" : "Datenbankanfrage", kBound,
      TimeoutBlock(c.operation, c.sql, kBound),
      c.driver == Driver::kStaysAway && !stopped_in_time ? Driver::kEither : c.driver);
  // The same reason line whether the driver came back or the run ended without it.
  EXPECT_EQ(r.err, "QUARNELSTROBEX.EXE: Datenbank " + std::string(c.operation) +
                       ", Datenquelle DB: keine Antwort innerhalb von " + std::to_string(kBound) +
                       " s (QUARNELSTROBEX_TIMEOUT=" + std::to_string(kBound) +
                       "); ein neuer Lauf kann gelingen\n");
  EXPECT_GE(seconds, kBound);
  EXPECT_LT(seconds, kLatest);
  run.ExpectUntouched();
  // The server goes on once it continues.
  EXPECT_EQ(pg.Query("SELECT 1;"), "1\n");
}

INSTANTIATE_TEST_SUITE_P(
    TimeoutE2e, PgStallTest,
    ::testing::Values(
        // The driver keeps to its own login timeout, a second after the bound.
        PgStallCase{"LoginToStoppedServer",
                    {},
                    "SELECT 1",
                    Stall::kPostmasterBeforeLogin,
                    "Prepare",
                    Driver::kEither},
        // The postmaster passes the cancel on to the session, which is stopped.
        PgStallCase{"ExecuteOnStoppedSession",
                    {},
                    kLongSleep,
                    Stall::kBackendInStatement,
                    "Open",
                    Driver::kStaysAway},
        PgStallCase{"ExecuteCancelled", {}, kLongSleep, Stall::kNone, "Open", Driver::kComesBack},
        // The driver cancels an execute only, not the fetch of a cursor's rows.
        PgStallCase{"CursorFetchFromStoppedSession",
                    {"UseDeclareFetch=1", "Fetch=1000"},
                    kSlowRows,
                    Stall::kBackendAfterRows,
                    "FindNext",
                    Driver::kStaysAway},
        // The driver reads the whole result at the execute, as the data source says.
        PgStallCase{"WholeResultFromStoppedSession",
                    {"UseDeclareFetch=0"},
                    kSlowRows,
                    Stall::kBackendAfterRows,
                    "Open",
                    Driver::kStaysAway}),
    [](const ::testing::TestParamInfo<PgStallCase>& info) { return info.param.name; });

TEST(TimeoutE2e, WithoutTheVariableTheLoginEndsAfterThirtySeconds) {
  PrivatePgServer server;
  const PgServer& pg = server.facts();
  StallRun run("PGSQL", "SELECT 1", "");
  pg.AddDataSource(run.tree, "DB");
  run.tree.WriteLogin("PGSQL", "DB", pg.user, pg.password);
  std::optional<StoppedProcess> stopped(server.PostmasterPid());
  const Clock::time_point start = Clock::now();
  const RunResult r = run.Start({"/D"}).Wait();
  const double seconds = SecondsSince(start);
  stopped.reset();

  EXPECT_EQ(r.exit_code, 4);
  ExpectTimeoutEnding(r.out, "Anmeldung", 30, TimeoutBlock("Prepare", "SELECT 1", 30),
                      Driver::kEither);
  EXPECT_GE(seconds, 30);
  EXPECT_LT(seconds, 30 + kLatest);
  run.ExpectUntouched();
  EXPECT_EQ(pg.Query("SELECT 1;"), "1\n");
}

// Without the variable, releasing the statement and the connection once the file is
// committed and the count message printed is bounded all the same: the PostgreSQL driver,
// which has read the whole result at the execute, waits for the server when it drops its
// prepared statement at the end, and the run's session is stopped by then. The download
// file is a FIFO, which holds the run until the session is stopped.
TEST(TimeoutE2e, WithoutTheVariableTheReleaseAtTheEndIsBounded) {
  PrivatePgServer server;
  const PgServer& pg = server.facts();
  StallRun run("PGSQL", "SELECT 'zuletzt' || g AS zeile FROM generate_series(1, 3) AS g", "");
  // The data source has the whole result read at the execute, as this case needs: through the
  // tool's cursor the cursor is closed, and its transaction committed, with the last row.
  pg.AddDataSource(run.tree, "DB", {"UseDeclareFetch=0"});
  run.tree.WriteLogin("PGSQL", "DB", pg.user, pg.password);
  const fs::path fifo = run.tree.work() / "out.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  RunningTool tool = StartTool(run.tree, {"EXPORT", "T1", "out.fifo", "1"}, run.options);
  std::optional<StoppedProcess> stopped;
  StopSession(server, "state = 'idle' AND query LIKE '%zuletzt%'", tool, stopped);
  ASSERT_TRUE(stopped) << "the statement did not run";
  // Opened once the run writes; read until the run closes it.
  const int reader = open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  std::string records;
  char bytes[4096];
  for (ssize_t n; (n = read(reader, bytes, sizeof bytes)) > 0;) records.append(bytes, n);
  close(reader);
  const Clock::time_point written = Clock::now();
  while (!tool.Ended() && SecondsSince(written) < 60) std::this_thread::sleep_for(20ms);
  const double seconds = SecondsSince(written);
  ASSERT_TRUE(tool.Ended()) << "the run still waits after its commit";
  const RunResult r = tool.Wait();
  stopped.reset();

  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.out, "3 Saetze kopiert in Datei out.fifo \n");
  EXPECT_EQ(records, "\"zuletzt1\"\r\n\"zuletzt2\"\r\n\"zuletzt3\"\r\n");
  EXPECT_LT(seconds, kLatest);
  EXPECT_EQ(pg.Query("SELECT 1;"), "1\n");
}

// The MariaDB driver takes the login timeout but does not keep to it on a stopped server:
// the run ends without the driver, by its own bound.
TEST(TimeoutE2e, MariaDbLoginToStoppedServer) {
  PrivateMariaServer server;
  if (!server.facts()) GTEST_SKIP() << "MariaDB is not installed";
  const MariaServer& maria = *server.facts();
  StallRun run("MARIA", "SELECT 1", std::to_string(kBound));
  maria.AddDataSource(run.tree, "DB");
  run.tree.WriteLogin("MARIA", "DB", maria.user, maria.password);
  std::optional<StoppedProcess> stopped(server.ServerPid());
  const Clock::time_point start = Clock::now();
  const RunResult r = run.Start({"/D"}).Wait();
  const double seconds = SecondsSince(start);
  stopped.reset();

  EXPECT_EQ(r.exit_code, 4);
  ExpectTimeoutEnding(r.out, "Anmeldung", kBound, TimeoutBlock("Prepare", "SELECT 1", kBound),
                      Driver::kStaysAway);
  EXPECT_GE(seconds, kBound);
  EXPECT_LT(seconds, kLatest);
  run.ExpectUntouched();
  EXPECT_EQ(maria.Exec("SELECT 1;"), 0);
}

// The SQLite driver interrupts a running statement on a cancel: the run ends as soon as the
// bound runs out, and the trace says which bound it was.
TEST(TimeoutE2e, SqliteStatementCancelled) {
  const std::string sql =
      "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 2000000000)"
      " SELECT count(*) FROM c";
  StallRun run("SQLITE", sql, "1");
  run.tree.AddSqlite("DB", "CREATE TABLE t(a);");
  run.tree.WriteLogin("SQLITE", "DB", "leser", "geheim");
  const Clock::time_point start = Clock::now();
  const RunResult r = run.Start({"/D"}).Wait();
  const double seconds = SecondsSince(start);

  EXPECT_EQ(r.exit_code, 4);
  EXPECT_TRUE(r.out.find("  Datenbank Open\nZeitgrenze") != std::string::npos) << r.out;
  ExpectTimeoutEnding(r.out, "Datenbankanfrage", 1, TimeoutBlock("Open", sql, 1),
                      Driver::kComesBack);
  EXPECT_GE(seconds, 1);
  EXPECT_LT(seconds, kLatest);
  run.ExpectUntouched();
}

// The bound is on each call of the driver, not on the run: a run that takes longer than the
// bound in calls that each answer in time goes through.
TEST(TimeoutE2e, SlowRunOfQuickAnswersGoesThrough) {
  ToolTree tree;
  EngineDb db(tree, EngineDb::kPostgres, {"UseDeclareFetch=1", "Fetch=100"});
  db.WriteStatements(
      "[EXPORT]\nSQL001=SELECT g, CASE WHEN g % 100 = 0 THEN pg_sleep(0.1)::text END AS p"
      " FROM generate_series(1, 3000) g\n");
  RunOptions options;
  options.env["QUARNELSTROBEX_TIMEOUT"] = "2";
  const Clock::time_point start = Clock::now();
  const RunResult r = tree.Run({"EXPORT", "T1", "out.dta", "1"}, options);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.out, "3000 Saetze kopiert in Datei out.dta \n");
  EXPECT_GT(SecondsSince(start), 2);
  const std::string written = ReadFile(tree.work() / "out.dta");
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 3000);
}

// Another process, of another user, that holds a shared lock on the download file until it
// is destroyed.
class ForeignLock {
 public:
  explicit ForeignLock(const fs::path& file) {
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) throw std::runtime_error("no user nobody");
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    int ready[2];
    if (pipe(ready) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      if (setgid(gid) != 0 || setuid(uid) != 0) _exit(1);
      const int fd = open(file.c_str(), O_RDONLY);
      if (fd < 0 || flock(fd, LOCK_SH) != 0) _exit(2);
      if (write(ready[1], "1", 1) != 1) _exit(3);
      for (;;) pause();
    }
    close(ready[1]);
    char byte = 0;
    const bool locked = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    if (!locked) {
      Release();
      throw std::runtime_error("the other process did not take the lock");
    }
  }
  ~ForeignLock() { Release(); }
  ForeignLock(const ForeignLock&) = delete;
  ForeignLock& operator=(const ForeignLock&) = delete;

 private:
  void Release() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  pid_t pid_ = -1;
};

struct LockCase {
  const char* name;
  const char* flag;
  bool trace;
};

void PrintTo(const LockCase& c, std::ostream* os) { *os << c.name; }

class ForeignLockTest : public ::testing::TestWithParam<LockCase> {};

TEST_P(ForeignLockTest, WaitEndsAsUnwritableDownloadFile) {
  const LockCase& c = GetParam();
  StallRun run("SQLITE", "SELECT a FROM t", "2");
  run.tree.AddSqlite("DB", "CREATE TABLE t(a); INSERT INTO t VALUES ('neu');");
  run.tree.WriteLogin("SQLITE", "DB", "leser", "geheim");
  const fs::path target = run.tree.work() / "out.dta";
  fs::permissions(target, fs::perms(0644));
  struct stat before {};
  ASSERT_EQ(stat(target.c_str(), &before), 0);
  ForeignLock lock(target);
  RunOptions options = run.options;
  const Clock::time_point start = Clock::now();
  std::vector<std::string> args{"EXPORT", "T1", "out.dta", c.flag};
  if (c.trace) args.push_back("/D");
  const RunResult r = StartTool(run.tree, args, options).Wait();
  const double seconds = SecondsSince(start);

  EXPECT_EQ(r.exit_code, 6) << r.out;
  const std::string message = "Datei konnte nicht erstellt werden:\nout.dta\n";
  const std::string reason = "Zieldatei " + fs::canonical(target).string() +
                             ": ein anderer Prozess hielt die Sperre (flock) laenger, als "
                             "QUARNELSTROBEX_TIMEOUT=2 erlaubt";
  EXPECT_EQ(r.err, "QUARNELSTROBEX.EXE: " + reason + "\n");
  if (c.trace) {
    const std::string tail =
        "Str WriteFile\nWarte auf die Zieldatei, die ein anderer Lauf "
        "schreibt\nZeitgrenze des Wartens auf die Zieldatei abgelaufen: 2 "
        "Sekunden\n  Grund: " +
        reason + "\n" + message + "End WriteFile\n";
    ASSERT_GE(r.out.size(), tail.size()) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
  } else {
    EXPECT_EQ(r.out, message);
  }
  EXPECT_GE(seconds, 2);
  EXPECT_LT(seconds, kLatest);
  struct stat after {};
  ASSERT_EQ(stat(target.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  run.ExpectUntouched();
}

INSTANTIATE_TEST_SUITE_P(TimeoutE2e, ForeignLockTest,
                         ::testing::Values(LockCase{"Replace", "1", false},
                                           LockCase{"AppendTraced", "0", true}),
                         [](const ::testing::TestParamInfo<LockCase>& info) {
                           return info.param.name;
                         });

// A value that is no whole number of seconds from 1 to 86400 is refused before the database
// is touched: the data source here could not even be opened.
TEST(TimeoutE2e, BadValuesAreRefusedBeforeTheDatabase) {
  StallRun run("SQLITE", "SELECT 1", "");
  run.tree.AddDataSource("DB", {"Driver=SQLite3", "Database=/nonexistent/folder/db.sqlite"});
  run.tree.WriteLogin("SQLITE", "DB", "leser", "geheim");
  for (const char* value :
       {"0", "86401", "-1", "1.5", "3s", "", " 3", "+3", "99999999999999999999999"}) {
    SCOPED_TRACE(value);
    RunOptions options = run.options;
    options.env["QUARNELSTROBEX_TIMEOUT"] = value;
    const RunResult r = StartTool(run.tree, {"EXPORT", "T1", "out.dta", "1"}, options).Wait();
    EXPECT_EQ(r.exit_code, 9);
    EXPECT_EQ(r.out, std::string("Ungueltige Zeitgrenze: QUARNELSTROBEX_TIMEOUT=") + value +
                         "\nErlaubt ist eine ganze Zahl von Sekunden von 1 bis 86400.\n");
    EXPECT_EQ(r.err, std::string("QUARNELSTROBEX.EXE: QUARNELSTROBEX_TIMEOUT='") + value +
                         "' ist keine ganze Zahl von 1 bis 86400\n");
    run.ExpectUntouched();
  }
}

}  // namespace
