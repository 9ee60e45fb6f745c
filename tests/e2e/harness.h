#pragma once
// A private directory tree in which the built executable runs as in production:
//   root/bin/QUARNELSTROBEX.EXE       a copy of the tool, with its statement files beside it
//   root/Files/12345                  the converted settings file
//   root/jobs/run/                    the working directory of the run
//   root/odbc/odbcinst.ini, odbc.ini  the drivers and data sources (ODBCSYSINI)

#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

struct RunResult {
  int exit_code = -1;
  int term_signal = 0;  // the signal that ended the tool, 0 when it exited
  std::string out;  // standard output
  std::string err;  // standard error: the reason line of a failure, the progress line
  long max_rss_kib = 0;  // peak resident set size of the tool (ru_maxrss)
};

struct RunOptions {
  std::map<std::string, std::string> env;  // added to or replacing the defaults
  std::vector<std::string> unset_env;      // removed, defaults included (LC_ALL)
  std::optional<rlim_t> file_size_limit;   // bytes, as ulimit -f sets it
  std::optional<rlim_t> open_file_limit;   // descriptors, as ulimit -n sets it
  std::optional<rlim_t> core_size_limit;   // bytes, as ulimit -c sets it
  // A command that runs the tool, put before the executable and its arguments (a tracer).
  std::vector<std::string> runner;
  std::string cwd;                         // relative to root; default jobs/run
  std::optional<mode_t> umask;             // default: the test process's own
  // This user and its group; default: root. The converted settings file, 0600 as
  // WriteConverted leaves it, is given to that user when it is still the test's.
  std::optional<uid_t> run_as;
  std::optional<int> stdout_fd;            // the tool's standard output; default: collected
  // Standard error a pseudo-terminal in raw mode, whose bytes `err` collects unchanged;
  // default: a pipe.
  bool stderr_terminal = false;
};

class ToolTree {
 public:
  ToolTree();
  ~ToolTree();
  ToolTree(const ToolTree&) = delete;
  ToolTree& operator=(const ToolTree&) = delete;

  const fs::path& root() const { return root_; }
  fs::path bin() const { return root_ / "bin"; }
  fs::path work() const { return root_ / "jobs" / "run"; }
  fs::path converted() const { return root_ / "Files" / "12345"; }

  // The converted settings file with the four login values, in the product's layout.
  void WriteLogin(const std::string& db_system, const std::string& database,
                  const std::string& login, const std::string& password);
  void WriteConverted(const std::string& content);
  // The statement file QUARNELSTROBEX.<db_system>.INI beside the executable.
  void WriteStatements(const std::string& db_system, const std::string& content);
  // A data source in odbc.ini: [name] followed by the given lines.
  void AddDataSource(const std::string& name, const std::vector<std::string>& lines);
  // A SQLite database at root/<file> with `sql` run on it, and its data source `dsn`.
  fs::path AddSqlite(const std::string& dsn, const std::string& sql,
                     const std::string& file = "db.sqlite");

  RunResult Run(const std::vector<std::string>& args, const RunOptions& options = {}) const;

 private:
  fs::path root_;
};

// Runs `command` through /bin/sh with `input` on its standard input; returns the exit code.
int Shell(const std::string& command, const std::string& input = "");
// Runs `command` through /bin/sh and returns its standard output; throws when it fails.
std::string ShellOutput(const std::string& command);

// `out` with the database's own wording in every "Exception bei Datenbank" message replaced
// by "<Treiber>": the text after the statement up to the blank line (line feeds at its end
// included), unless it is one of the tool's own texts ("Qry1: ..." or "Fehler beim
// Erstellen des Cursor-Handle").
std::string MaskDriverText(const std::string& out);

// The system's reason for `error` as the tool gives it under the tests' locale
// (de_DE.UTF-8): strerror in that locale's language.
std::string SystemReason(int error);

// Reads a whole file; empty when it does not exist.
std::string ReadFile(const fs::path& path);
void WriteFile(const fs::path& path, const std::string& content);

// The private PostgreSQL server of the test run, when it was started.
struct PgServer {
  std::string host, port, super_user, super_password, user, password, database;
  // Adds the data source `dsn` for this server to `tree`, through the ANSI driver unless
  // `extra` names another ("Driver=PostgreSQL Unicode"); `extra` lines are added too.
  void AddDataSource(ToolTree& tree, const std::string& dsn,
                     const std::vector<std::string>& extra = {}) const;
  // Runs `sql` with psql as the test user; returns the exit code.
  int Exec(const std::string& sql, bool as_super_user = false) const;
  // Runs `sql` with psql as the test user; its rows, one a line, columns separated by '|'.
  std::string Query(const std::string& sql) const;
};
std::optional<PgServer> FindPgServer();
// The server whose facts pg_server.sh wrote to `env_file`, when it did.
std::optional<PgServer> ReadPgServer(const std::string& env_file);

struct MariaServer;

// An empty database of one of the engines, reached through the data source "DB" of `tree`,
// with the login in the converted settings file. On PostgreSQL every instance has a schema of
// its own (on the search path of the data source and of Exec/Query), on MariaDB a database of
// its own, so tests that run at the same time never see each other's tables.
class EngineDb {
 public:
  enum Engine { kSqlite, kPostgres, kMariaDb };
  EngineDb(ToolTree& tree, Engine engine, const std::vector<std::string>& dsn_extra = {});
  ~EngineDb();
  EngineDb(const EngineDb&) = delete;
  EngineDb& operator=(const EngineDb&) = delete;

  // The DB_SYSTEM value, which names the statement file.
  const std::string& db_system() const { return db_system_; }
  void WriteStatements(const std::string& content) { tree_.WriteStatements(db_system_, content); }
  // Runs `sql` on the database; throws when it fails.
  void Exec(const std::string& sql) const;
  // The rows of `sql`, one a line, columns separated by '|' (by tabs on MariaDB).
  std::string Query(const std::string& sql) const;

 private:
  ToolTree& tree_;
  Engine engine_;
  std::string db_system_;
  fs::path sqlite_file_;
  std::optional<PgServer> server_;
  std::string schema_;
  std::unique_ptr<MariaServer> maria_;
};
const char* EngineName(EngineDb::Engine engine);

// The private MariaDB server of the test run, when it was started. The test user may create
// databases whose names begin with "quarnel_".
struct MariaServer {
  std::string socket, user, password, database;
  // Adds the data source `dsn` for `database` to `tree`; `extra` lines are added too.
  void AddDataSource(ToolTree& tree, const std::string& dsn,
                     const std::vector<std::string>& extra = {}) const;
  // Runs `sql` with the mariadb client as the test user on `database`; returns the exit code.
  int Exec(const std::string& sql) const;
  // The rows of `sql`, one a line, columns separated by tabs, values as they are stored.
  std::string Query(const std::string& sql) const;
};
std::optional<MariaServer> FindMariaServer();
// The server whose facts mariadb_server.sh wrote to `env_file`, when it did.
std::optional<MariaServer> ReadMariaServer(const std::string& env_file);

// A database server of one test alone, started by the script of the shared one (pg_server.sh,
// mariadb_server.sh) in a folder of its own: for tests that stop or shut down their server
// while the shared one serves the others. Also a pooler of one test (pgbouncer.sh), which its
// script starts with `start_arguments` after the file of its facts.
class PrivateServer {
 public:
  PrivateServer(const PrivateServer&) = delete;
  PrivateServer& operator=(const PrivateServer&) = delete;

 protected:
  explicit PrivateServer(std::string script, const std::string& start_arguments = "");
  ~PrivateServer();
  // Runs the script with `action` on the server's facts, and `arguments` after them; returns
  // its exit code.
  int Script(const char* action, const std::string& arguments = "") const;
  const std::string& env_file() const { return env_file_; }

 private:
  std::string script_;
  fs::path folder_;
  std::string env_file_;
};

class PrivatePgServer : public PrivateServer {
 public:
  PrivatePgServer();
  const PgServer& facts() const { return facts_; }
  pid_t PostmasterPid() const;
  // Ends every session at once (SIGINT to the postmaster) and waits until the server is gone.
  void FastShutdown() const;
  void StartAgain() const;
  // The server process of the client session, other than the asking one, whose row of
  // pg_stat_activity meets `condition`; 0 when there is none.
  pid_t ClientBackend(const std::string& condition) const;

 private:
  PgServer facts_;
  fs::path data_;
};

// PgBouncer before the shared PostgreSQL server, in pool mode `mode` ("session" or
// "transaction"). Its facts are those of the server but for the pooler's socket and port.
class PrivatePgBouncer : public PrivateServer {
 public:
  explicit PrivatePgBouncer(const std::string& mode);
  const PgServer& facts() const { return facts_; }

 private:
  PgServer facts_;
};

class PrivateMariaServer : public PrivateServer {
 public:
  PrivateMariaServer();
  // Nothing when MariaDB is not installed.
  const std::optional<MariaServer>& facts() const { return facts_; }
  pid_t ServerPid() const;

 private:
  std::optional<MariaServer> facts_;
  fs::path server_dir_;
};

// Stops a process (SIGSTOP) for as long as it lives: the process continues (SIGCONT) however
// the test ends.
class StoppedProcess {
 public:
  explicit StoppedProcess(pid_t pid);
  ~StoppedProcess();
  StoppedProcess(const StoppedProcess&) = delete;
  StoppedProcess& operator=(const StoppedProcess&) = delete;

 private:
  pid_t pid_;
};

// The tool started without waiting for it, for tests that act on the running process. Its
// standard output and error are collected by Wait; a tool not waited for is killed.
class RunningTool {
 public:
  RunningTool(pid_t pid, int out_fd, int err_fd) : pid_(pid), out_fd_(out_fd), err_fd_(err_fd) {}
  ~RunningTool();
  RunningTool(RunningTool&& other) noexcept;
  RunningTool(const RunningTool&) = delete;
  RunningTool& operator=(const RunningTool&) = delete;

  pid_t pid() const { return pid_; }
  // Whether the process has ended; it stays to be waited for.
  bool Ended() const;
  RunResult Wait();

 private:
  pid_t pid_;
  int out_fd_;
  int err_fd_;
};
RunningTool StartTool(const ToolTree& tree, const std::vector<std::string>& args,
                      const RunOptions& options = {});
