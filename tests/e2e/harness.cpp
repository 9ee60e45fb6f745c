/*
 * Builds a throwaway directory tree for the tool under test, with its own ODBC driver and
 * data-source files, fills SQLite, PostgreSQL and MariaDB databases through their command-line
 * clients, and starts the tool as a child process whose outputs it collects. ToolTree owns the
 * paths. EngineDb writes a data source named DB and a login into that tree, then runs SQL through
 * the matching client. The PrivateServer subclasses start and stop a server by script, and the
 * script writes NAME=VALUE facts that ReadPgServer and ReadMariaServer read back. StartTool
 * prepares the environment, argv and working directory before the fork, and RunningTool::Wait
 * drains both outputs before it reaps the child.
 */
#include "harness.h"

#include <fcntl.h>
#include <grp.h>
#include <locale.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <utility>

extern char** environ;

namespace {

// Reads until read returns 0 or an error; an error ends the loop just like the end does, so the
// text holds whatever came before it.
std::string DrainFd(int fd) {
  std::string text;
  char buffer[65536];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  return text;
}

// Reads both to their ends at once: a tool blocked on a full standard error would never
// end its standard output.
void DrainBoth(int out_fd, int err_fd, std::string& out, std::string& err) {
  // A descriptor that has ended is set to -1, which poll skips, and the loop ends once both are
  // -1.
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* texts[2] = {&out, &err};
  char buffer[65536];
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    // The timeout of -1 waits without limit; a signal only restarts the wait.
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll");
    }
    for (int i = 0; i < 2; ++i) {
      // revents may carry POLLHUP without POLLIN; the read that follows then returns 0 and closes
      // that side.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      // Each ready side gets one read per round, so a busy standard output cannot starve standard
      // error.
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        texts[i]->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        // The end; a pseudo-terminal whose other side has closed answers EIO.
        fds[i].fd = -1;
      }
    }
  }
}

// A pseudo-terminal in raw mode: its master and its open other side.
std::pair<int, int> OpenRawTerminal() {
  // O_NOCTTY on both ends keeps the test process from taking the terminal as its controlling
  // terminal.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    throw std::runtime_error("posix_openpt");
  }
  const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  termios mode{};
  if (terminal < 0 || tcgetattr(terminal, &mode) != 0) throw std::runtime_error("pty");
  // Raw mode turns off echo and the newline-to-CRLF output translation, so the master reads the
  // bytes exactly as the tool wrote them.
  cfmakeraw(&mode);
  tcsetattr(terminal, TCSANOW, &mode);
  return {master, terminal};
}

}  // namespace

// Replaces driver-written error text after each "Exception bei Datenbank " header with
// "<Treiber>", so expected outputs do not depend on driver wording. The statement line ends at the
// first CRLF and the message runs to the next blank line. For example, "...\r\nabc\n\n\nrest"
// becomes "...\r\n<Treiber>\n\nrest": the extra line feed joins the message ("abc\n"), and the
// final "\n\n" is kept.
std::string MaskDriverText(const std::string& out) {
  const std::string head = "Exception bei Datenbank ";
  std::string masked;
  size_t at = 0;
  for (size_t found; (found = out.find(head, at)) != std::string::npos;) {
    size_t statement_end = out.find("\r\n", found);
    size_t message_end = statement_end == std::string::npos
                             ? std::string::npos
                             : out.find("\n\n", statement_end + 2);
    // A header with no blank line after its message stops the masking; everything from there on is
    // copied unchanged.
    if (message_end == std::string::npos) break;
    // A driver's text may end with line feeds of its own.
    while (message_end + 2 < out.size() && out[message_end + 2] == '\n') ++message_end;
    size_t message = statement_end + 2;
    std::string text = out.substr(message, message_end - message);
    // Text the tool itself writes is kept: a "Qry1: " message, the cursor-handle message, or an
    // empty message.
    const bool own = text.rfind("Qry1: ", 0) == 0 ||
                     text == "Fehler beim Erstellen des Cursor-Handle" || text.empty();
    masked += out.substr(at, message - at) + (own ? text : "<Treiber>");
    at = message_end;
  }
  return masked + out.substr(at);
}

// The German locale is created once; where it does not exist, strerror in the current locale gives
// the reason instead.
std::string SystemReason(int error) {
  static const locale_t german = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(0));
  return german != static_cast<locale_t>(0) ? strerror_l(error, german) : strerror(error);
}

// Reads in binary mode, so CRLF line ends survive; a file that cannot be opened gives an empty
// string.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Creates missing parent directories and truncates any old content; the check after writing turns
// a failed open or write into an exception.
void WriteFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Feeds `input` to the command's standard input through the shell. The command's own output is not
// captured, which is why callers append >/dev/null. A failed popen or a death by signal gives -1.
int Shell(const std::string& command, const std::string& input) {
  FILE* pipe = popen(command.c_str(), "w");
  if (pipe == nullptr) return -1;
  fwrite(input.data(), 1, input.size(), pipe);
  int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Collects the whole output first and checks the exit status only afterwards, so a failing command
// throws even when it printed rows.
std::string ShellOutput(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("popen: " + command);
  std::string text = DrainFd(fileno(pipe));
  int status = pclose(pipe);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("command failed: " + command);
  }
  return text;
}

// mkdtemp makes the directory with mode 0700; 0755 lets a tool started under another user id
// (RunOptions::run_as) reach bin and work.
ToolTree::ToolTree() {
  char pattern[] = "/tmp/quarnel-e2e.XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp");
  root_ = pattern;
  fs::permissions(root_, fs::perms(0755));
  fs::create_directories(bin());
  fs::create_directories(work());
  fs::create_directories(root_ / "Files");
  fs::create_directories(root_ / "odbc");
  // StartTool executes the tool under this name in bin().
  fs::copy_file(QUARNEL_EXE, bin() / "QUARNELSTROBEX.EXE");
  // The driver names here are the ones that the Driver= lines of data sources refer to; odbc.ini
  // starts empty and AddDataSource appends sections to it.
  WriteFile(root_ / "odbc" / "odbcinst.ini",
            "[SQLite3]\nDriver=libsqlite3odbc.so\n\n"
            "[PostgreSQL ANSI]\nDriver=psqlodbca.so\n\n"
            "[PostgreSQL Unicode]\nDriver=psqlodbcw.so\n\n"
            "[MariaDB]\nDriver=libmaodbc.so\n\n");
  WriteFile(root_ / "odbc" / "odbc.ini", "");
  WriteFile(root_ / "odbc" / "user.ini", "");
}

// Every error is swallowed so the destructor cannot throw; owner rights are added back to each
// directory so that remove_all can delete its entries.
ToolTree::~ToolTree() {
  std::error_code ignored;
  // A test may have left read-only directories behind.
  for (auto it = fs::recursive_directory_iterator(root_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  fs::remove_all(root_, ignored);
}

// Goes through WriteConverted, so the file with the password ends up readable by its owner alone.
void ToolTree::WriteLogin(const std::string& db_system, const std::string& database,
                          const std::string& login, const std::string& password) {
  WriteConverted("K;ALLGEMEIN;1\n10;DB_SYSTEM;" + db_system + "\nK;ALLGEMEIN;2\n11;DATABASE;" +
                 database + "\nK;ALLGEMEIN;3\n12;LOGIN;" + login + "\nK;ALLGEMEIN;4\n13;PASS;" +
                 password + "\n");
}

void ToolTree::WriteConverted(const std::string& content) {
  WriteFile(converted(), content);
  // As the README has it: the password is for the job's user alone.
  fs::permissions(converted(), fs::perms::owner_read | fs::perms::owner_write);
}

// The file name carries the database system, e.g. "PGSQL" gives QUARNELSTROBEX.PGSQL.INI in bin().
void ToolTree::WriteStatements(const std::string& db_system, const std::string& content) {
  WriteFile(bin() / ("QUARNELSTROBEX." + db_system + ".INI"), content);
}

// Read, append, rewrite: each call adds a section followed by a blank line, and adding the same
// name twice leaves two sections.
void ToolTree::AddDataSource(const std::string& name, const std::vector<std::string>& lines) {
  std::string text = ReadFile(root_ / "odbc" / "odbc.ini") + "[" + name + "]\n";
  for (const std::string& line : lines) text += line + "\n";
  WriteFile(root_ / "odbc" / "odbc.ini", text + "\n");
}

fs::path ToolTree::AddSqlite(const std::string& dsn, const std::string& sql,
                             const std::string& file) {
  fs::path db = root_ / file;
  // With -bail, sqlite3 stops at the first failing statement and exits non-zero, which becomes an
  // exception.
  if (Shell("sqlite3 -bail '" + db.string() + "'", sql) != 0) {
    throw std::runtime_error("sqlite3 failed on: " + sql);
  }
  AddDataSource(dsn, {"Driver=SQLite3", "Database=" + db.string(), "StepAPI=1"});
  return db;
}

// Blocks until the tool has ended and both of its outputs are read.
RunResult ToolTree::Run(const std::vector<std::string>& args, const RunOptions& options) const {
  return StartTool(*this, args, options).Wait();
}

// The NAME=VALUE lines that a server fixture wrote; nothing when it wrote no file.
std::optional<std::map<std::string, std::string>> ReadServerFacts(const char* path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::map<std::string, std::string> values;
  std::string line;
  while (std::getline(in, line)) {
    size_t eq = line.find('=');
    if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return values;
}

std::optional<PgServer> FindPgServer() { return ReadPgServer(QUARNEL_PG_ENV); }

// Names missing from the file become empty strings through operator[], not errors.
std::optional<PgServer> ReadPgServer(const std::string& env_file) {
  auto facts = ReadServerFacts(env_file.c_str());
  if (!facts) return std::nullopt;
  auto& values = *facts;
  PgServer server{values["PGHOST"],      values["PGPORT"],         values["PGSUPERUSER"],
                  values["PGSUPERPASSWORD"], values["PGTESTUSER"], values["PGTESTPASSWORD"],
                  values["PGTESTDB"]};
  return server;
}

// For example, extra {"Driver=PostgreSQL Unicode", "Fetch=7"} gives Driver=PostgreSQL Unicode,
// Servername, Port, Database, then Fetch=7.
void PgServer::AddDataSource(ToolTree& tree, const std::string& dsn,
                             const std::vector<std::string>& extra) const {
  // A "Driver=" line among `extra` takes the place of the ANSI driver.
  std::string driver = "Driver=PostgreSQL ANSI";
  std::vector<std::string> lines;
  for (const std::string& line : extra) {
    if (line.starts_with("Driver=")) {
      driver = line;
    } else {
      lines.push_back(line);
    }
  }
  lines.insert(lines.begin(),
               {driver, "Servername=" + host, "Port=" + port, "Database=" + database});
  tree.AddDataSource(dsn, lines);
}

// ON_ERROR_STOP makes psql exit non-zero at the first failing statement; the SQL arrives on
// standard input and the output is discarded.
int PgServer::Exec(const std::string& sql, bool as_super_user) const {
  std::string command = "PGPASSWORD='" + (as_super_user ? super_password : password) +
                        "' psql -q -v ON_ERROR_STOP=1 -h '" + host + "' -p " + port + " -U " +
                        (as_super_user ? super_user : user) + " -d " + database +
                        " >/dev/null";
  return Shell(command, sql);
}

// -X skips the user's psqlrc, and -A with -t prints only rows, one per line with fields joined by
// '|'; the fetch test splits on exactly that.
std::string PgServer::Query(const std::string& sql) const {
  char script[] = "/tmp/quarnel-psql.XXXXXX";
  int fd = mkstemp(script);
  if (fd < 0) throw std::runtime_error("mkstemp");
  close(fd);
  ::WriteFile(script, sql);
  std::string command = "PGPASSWORD='" + password + "' psql -X -q -A -t -v ON_ERROR_STOP=1 -h '" +
                        host + "' -p " + port + " -U " + user + " -d " + database + " -f " +
                        script;
  std::string rows;
  try {
    rows = ShellOutput(command);
  } catch (...) {
    // The temporary script is removed whether the query fails or succeeds.
    fs::remove(script);
    throw;
  }
  fs::remove(script);
  return rows;
}

const char* EngineName(EngineDb::Engine engine) {
  switch (engine) {
    case EngineDb::kSqlite: return "Sqlite";
    case EngineDb::kPostgres: return "Postgres";
    case EngineDb::kMariaDb: return "MariaDb";
  }
  return "";
}

// Each engine gets a fresh place: SQLite a file in the tree, MariaDB a new database, PostgreSQL a
// new schema. The pid and a counter keep the names apart across parallel test processes and across
// instances in one process; the second PostgreSQL instance of pid 4711 uses s_4711_2.
EngineDb::EngineDb(ToolTree& tree, Engine engine, const std::vector<std::string>& dsn_extra)
    : tree_(tree), engine_(engine) {
  if (engine_ == kSqlite) {
    db_system_ = "SQLITE";
    sqlite_file_ = tree_.root() / "db.sqlite";
    std::vector<std::string> lines{"Driver=SQLite3", "Database=" + sqlite_file_.string(),
                                   "StepAPI=1"};
    lines.insert(lines.end(), dsn_extra.begin(), dsn_extra.end());
    tree_.AddDataSource("DB", lines);
    // sqlite3 creates the file only once it runs a statement.
    Exec("SELECT 1;");  // creates the database file
    tree_.WriteLogin(db_system_, "DB", "leser", "geheim");
    return;
  }
  if (engine_ == kMariaDb) {
    db_system_ = "MARIA";
    std::optional<MariaServer> server = FindMariaServer();
    if (!server) throw std::runtime_error("the MariaDB server of the test run is not there");
    // This counter is a separate variable from the one in the PostgreSQL branch, so the two count
    // independently.
    static int instances = 0;
    const std::string database =
        "quarnel_e" + std::to_string(getpid()) + "_" + std::to_string(++instances);
    // Exact comparisons: letter case and trailing blanks count.
    if (server->Exec("CREATE DATABASE " + database +
                     " CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin;") != 0) {
      throw std::runtime_error("cannot create database " + database);
    }
    // A copy of the server facts that points at the new database, so both the data source and the
    // client use it.
    maria_ = std::make_unique<MariaServer>(*server);
    maria_->database = database;
    maria_->AddDataSource(tree_, "DB", dsn_extra);
    tree_.WriteLogin(db_system_, "DB", maria_->user, maria_->password);
    return;
  }
  db_system_ = "PGSQL";
  server_ = FindPgServer();
  if (!server_) throw std::runtime_error("the PostgreSQL server of the test run is not there");
  static int instances = 0;
  schema_ = "s_" + std::to_string(getpid()) + "_" + std::to_string(++instances);
  if (server_->Exec("CREATE SCHEMA " + schema_ + ";") != 0) {
    throw std::runtime_error("cannot create schema " + schema_);
  }
  // Each tool connection sets the search path, so unqualified table names resolve in this schema;
  // PgServer::AddDataSource puts its Driver and server lines before this line.
  std::vector<std::string> lines{"ConnSettings=SET search_path TO " + schema_};
  lines.insert(lines.end(), dsn_extra.begin(), dsn_extra.end());
  server_->AddDataSource(tree_, "DB", lines);
  tree_.WriteLogin(db_system_, "DB", server_->user, server_->password);
}

EngineDb::~EngineDb() {
  // Return codes are ignored here; CASCADE removes the tables in the schema, and the warning level
  // hides the notices listing them. The SQLite file goes away with the tree.
  if (maria_) maria_->Exec("DROP DATABASE " + maria_->database + ";");
  if (server_ && !schema_.empty()) {
    server_->Exec("SET client_min_messages TO warning; DROP SCHEMA " + schema_ + " CASCADE;");
  }
}

void EngineDb::Exec(const std::string& sql) const {
  if (engine_ == kMariaDb) {
    if (maria_->Exec(sql) != 0) {
      // Only the first 200 characters go into the message, since the SQL may carry values of
      // several megabytes.
      throw std::runtime_error("mariadb failed on: " + sql.substr(0, 200));
    }
    return;
  }
  if (engine_ == kSqlite) {
    if (Shell("sqlite3 -bail '" + sqlite_file_.string() + "' >/dev/null", sql) != 0) {
      throw std::runtime_error("sqlite3 failed on: " + sql.substr(0, 200));
    }
    return;
  }
  // Every psql call is a new session, so the search path is set again each time.
  if (server_->Exec("SET search_path TO " + schema_ + ";\n" + sql) != 0) {
    throw std::runtime_error("psql failed on: " + sql.substr(0, 200));
  }
}

std::string EngineDb::Query(const std::string& sql) const {
  // MariaDB rows come back tab-separated, while the SQLite and PostgreSQL rows below are joined by
  // '|'.
  if (engine_ == kMariaDb) return maria_->Query(sql);
  if (engine_ == kSqlite) {
    // The same query.sql is overwritten by each call.
    fs::path script = tree_.root() / "query.sql";
    ::WriteFile(script, sql);
    return ShellOutput("sqlite3 -bail '" + sqlite_file_.string() + "' < '" + script.string() +
                       "'");
  }
  return server_->Query("SET search_path TO " + schema_ + ";\n" + sql);
}

std::optional<MariaServer> FindMariaServer() { return ReadMariaServer(QUARNEL_MARIA_ENV); }

std::optional<MariaServer> ReadMariaServer(const std::string& env_file) {
  auto facts = ReadServerFacts(env_file.c_str());
  if (!facts) return std::nullopt;
  auto& values = *facts;
  return MariaServer{values["MARIASOCKET"], values["MARIAUSER"], values["MARIAPASSWORD"],
                     values["MARIADB"]};
}

void MariaServer::AddDataSource(ToolTree& tree, const std::string& dsn,
                                const std::vector<std::string>& extra) const {
  // Entries in `extra` come after the socket and database lines.
  std::vector<std::string> lines{"Driver=MariaDB", "Socket=" + socket, "Database=" + database};
  lines.insert(lines.end(), extra.begin(), extra.end());
  tree.AddDataSource(dsn, lines);
}

namespace {

// The client with the server's defaults (sql_mode included) and UTF-8 whatever the locale.
std::string MariaClient(const MariaServer& server) {
  return "mariadb --no-defaults --default-character-set=utf8mb4 -S '" + server.socket +
         "' -u " + server.user + " -p'" + server.password + "' " + server.database;
}

}  // namespace

// Output is discarded; the result is the client's exit status.
int MariaServer::Exec(const std::string& sql) const {
  return Shell(MariaClient(*this) + " >/dev/null", sql);
}

std::string MariaServer::Query(const std::string& sql) const {
  char script[] = "/tmp/quarnel-maria-sql.XXXXXX";
  int fd = mkstemp(script);
  if (fd < 0) throw std::runtime_error("mkstemp");
  close(fd);
  ::WriteFile(script, sql);
  // Raw output: backslashes and control characters are not escaped.
  std::string rows;
  try {
    // -N drops the column names, and -B gives one tab-separated line per row.
    rows = ShellOutput(MariaClient(*this) + " -N -B -r < " + script);
  } catch (...) {
    fs::remove(script);
    throw;
  }
  fs::remove(script);
  return rows;
}

// A throwing constructor runs no destructor, so the folder is removed here before the throw.
PrivateServer::PrivateServer(std::string script, const std::string& start_arguments)
    : script_(std::move(script)) {
  char pattern[] = "/tmp/quarnel-own.XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp");
  folder_ = pattern;
  env_file_ = (folder_ / "server.env").string();
  if (Script("start", start_arguments) != 0) {
    fs::remove_all(folder_);
    throw std::runtime_error("the own server did not start: " + script_);
  }
}

// The stop result is ignored, and the folder goes even if stopping failed.
PrivateServer::~PrivateServer() {
  Script("stop");
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

// The script gets its action, the env file it writes or reads, and any further arguments; its
// output is discarded.
int PrivateServer::Script(const char* action, const std::string& arguments) const {
  return Shell(script_ + " " + action + " '" + env_file_ + "' " + arguments + " >/dev/null");
}

PrivatePgServer::PrivatePgServer() : PrivateServer(QUARNEL_PG_SCRIPT) {
  facts_ = *ReadPgServer(env_file());
  // The host value is used as a directory path, and the data directory lies under it.
  data_ = fs::path(facts_.host) / "data";
}

pid_t PrivatePgServer::PostmasterPid() const {
  // stoi reads the leading number of postmaster.pid and stops at the first line end.
  return static_cast<pid_t>(std::stoi(ReadFile(data_ / "postmaster.pid")));
}

// SIGINT asks the postmaster for a fast shutdown. The loop waits until its pid file is gone,
// polling every 50 ms up to 600 times, about 30 seconds.
void PrivatePgServer::FastShutdown() const {
  ASSERT_EQ(kill(PostmasterPid(), SIGINT), 0);
  for (int waited = 0; fs::exists(data_ / "postmaster.pid"); ++waited) {
    ASSERT_LT(waited, 600) << "the server did not shut down";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void PrivatePgServer::StartAgain() const { ASSERT_EQ(Script("restart"), 0); }

// The query's own backend is left out; no match gives 0, and with several matches only the first
// line's pid is read.
pid_t PrivatePgServer::ClientBackend(const std::string& condition) const {
  const std::string rows = facts_.Query(
      "SELECT pid FROM pg_stat_activity WHERE backend_type = 'client backend' AND pid <> "
      "pg_backend_pid() AND (" + condition + ");");
  return rows.empty() ? 0 : static_cast<pid_t>(std::stoi(rows));
}

PrivatePgBouncer::PrivatePgBouncer(const std::string& mode)
    : PrivateServer(QUARNEL_PGBOUNCER_SCRIPT, std::string("'") + QUARNEL_PG_ENV + "' " + mode) {
  facts_ = *ReadPgServer(env_file());
}

PrivateMariaServer::PrivateMariaServer() : PrivateServer(QUARNEL_MARIA_SCRIPT) {
  facts_ = ReadMariaServer(env_file());
  // server_dir_ stays empty when the start script wrote no facts.
  if (facts_) server_dir_ = fs::path(facts_->socket).parent_path();
}

pid_t PrivateMariaServer::ServerPid() const {
  return static_cast<pid_t>(std::stoi(ReadFile(server_dir_ / "mysqld.pid")));
}

// Stops the process for the lifetime of this object; the destructor lets it continue.
StoppedProcess::StoppedProcess(pid_t pid) : pid_(pid) {
  // 0 and negative numbers name process groups.
  if (pid_ <= 0 || kill(pid_, SIGSTOP) != 0) {
    throw std::runtime_error("cannot stop process " + std::to_string(pid));
  }
}

StoppedProcess::~StoppedProcess() { kill(pid_, SIGCONT); }

// Copies the test's environment without any locale variables, then sets LC_ALL and the ODBC paths
// into the tree. options.env overrides those, and options.unset_env removes names last, so a name
// in both is unset.
RunningTool StartTool(const ToolTree& tree, const std::vector<std::string>& args,
                      const RunOptions& options) {
  std::map<std::string, std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    size_t eq = entry.find('=');
    if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  env.erase("LANG");
  env.erase("LANGUAGE");
  for (auto it = env.begin(); it != env.end();) {
    // rfind with position 0 tests for the prefix "LC_".
    it = it->first.rfind("LC_", 0) == 0 ? env.erase(it) : std::next(it);
  }
  env["LC_ALL"] = "de_DE.UTF-8";
  env["ODBCSYSINI"] = (tree.root() / "odbc").string();
  env["ODBCINI"] = (tree.root() / "odbc" / "user.ini").string();
  for (const auto& [k, v] : options.env) env[k] = v;
  for (const std::string& k : options.unset_env) env.erase(k);
  std::vector<std::string> env_strings;
  for (const auto& [k, v] : env) env_strings.push_back(k + "=" + v);
  std::vector<char*> envp;
  // The pointers point into env_strings, which lives until this function returns and so until the
  // child's execve.
  for (std::string& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);

  std::string exe = (tree.bin() / "QUARNELSTROBEX.EXE").string();
  // A runner goes in front of the tool; execve does no PATH search, so its first element must be a
  // path.
  std::vector<std::string> argv_strings = options.runner;
  argv_strings.push_back(exe);
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  fs::path cwd = options.cwd.empty() ? tree.work() : tree.root() / options.cwd;
  // A working directory deeper than PATH_MAX is reached one directory at a time.
  std::vector<std::string> cwd_steps;
  // relative_path drops the leading '/', so these steps start from the root after chdir("/").
  for (const fs::path& part : cwd.relative_path()) cwd_steps.push_back(part.string());
  // The user's group, looked up before the fork.
  gid_t group = 0;
  if (options.run_as) {
    const passwd* user = getpwuid(*options.run_as);
    // A uid without a passwd entry uses its own number as the group id.
    group = user != nullptr ? user->pw_gid : *options.run_as;
  }

  // The converted settings file that the test made belongs to the user who runs the tool, as
  // a job's own does.
  struct stat converted {};
  // lstat avoids following a link, and only a regular file owned by this process's user is handed
  // over.
  if (options.run_as && lstat(tree.converted().c_str(), &converted) == 0 &&
      S_ISREG(converted.st_mode) && converted.st_uid == geteuid() &&
      chown(tree.converted().c_str(), *options.run_as, group) != 0) {
    throw std::runtime_error("chown " + tree.converted().string());
  }

  int out_pipe[2];
  int err_pipe[2];
  if (pipe(out_pipe) != 0) throw std::runtime_error("pipe");
  // Here err_pipe[0] is the master and err_pipe[1] the terminal, which the child gets as standard
  // error.
  if (options.stderr_terminal) {
    // Read from the master end as from a pipe.
    std::tie(err_pipe[0], err_pipe[1]) = OpenRawTerminal();
  } else if (pipe(err_pipe) != 0) {
    throw std::runtime_error("pipe");
  }
  pid_t pid = fork();
  if (pid == 0) {
    dup2(options.stdout_fd ? *options.stdout_fd : out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    close(out_pipe[0]);
    close(err_pipe[0]);
    // Standard input from /dev/null means the tool can never wait for input.
    int null_fd = open("/dev/null", O_RDONLY);
    dup2(null_fd, 0);
    if (chdir(cwd.c_str()) != 0) {
      // Only a name that is too long is retried step by step. The exit codes 126, 125 and 127 tell
      // apart a failed chdir, a failed user switch and a failed exec.
      bool reached = errno == ENAMETOOLONG && chdir("/") == 0;
      for (const std::string& step : cwd_steps) reached = reached && chdir(step.c_str()) == 0;
      if (!reached) _exit(126);
    }
    // Limits and umask are set while the process still has the test's rights; soft and hard limit
    // are the same value.
    if (options.umask) ::umask(*options.umask);
    if (options.file_size_limit) {
      rlimit limit{*options.file_size_limit, *options.file_size_limit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (options.open_file_limit) {
      rlimit limit{*options.open_file_limit, *options.open_file_limit};
      setrlimit(RLIMIT_NOFILE, &limit);
    }
    if (options.core_size_limit) {
      rlimit limit{*options.core_size_limit, *options.core_size_limit};
      setrlimit(RLIMIT_CORE, &limit);
    }
    // Supplementary groups are dropped and the group is set before setuid, since after setuid the
    // process may no longer change them.
    if (options.run_as &&
        (setgroups(0, nullptr) != 0 || setgid(group) != 0 || setuid(*options.run_as) != 0)) {
      _exit(125);
    }
    execve(argv_strings.front().c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // The parent's copies of the write ends must close, or the reads in Wait would never see an end.
  close(out_pipe[1]);
  close(err_pipe[1]);
  return RunningTool(pid, out_pipe[0], err_pipe[0]);
}

// The moved-from object gets pid -1, so its destructor neither kills nor closes.
RunningTool::RunningTool(RunningTool&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), out_fd_(other.out_fd_), err_fd_(other.err_fd_) {}

// A tool that was never waited for is killed and reaped, and its descriptors closed; Wait sets
// pid_ to -1, so nothing is closed twice.
RunningTool::~RunningTool() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    close(out_fd_);
    close(err_fd_);
  }
}

// WNOWAIT leaves the child waitable for Wait; si_pid is checked because with WNOHANG a
// still-running child also returns 0, with si_pid 0.
bool RunningTool::Ended() const {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid_;
}

// Draining before reaping matters: a tool blocked on a full pipe would never exit. A death by
// signal counts as 128 plus the signal, so SIGKILL gives 137.
RunResult RunningTool::Wait() {
  RunResult result;
  DrainBoth(out_fd_, err_fd_, result.out, result.err);
  close(out_fd_);
  close(err_fd_);
  int status = 0;
  rusage usage{};
  wait4(pid_, &status, 0, &usage);
  pid_ = -1;
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.term_signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  result.max_rss_kib = usage.ru_maxrss;
  return result;
}
