// Every failure that ends a run tells its cause: after the run's message on standard output,
// which stays as it was, one line on standard error names what failed, its absolute path and
// the system's reason with the call (or the tool's rule in words), and under /D the trace
// shows the same reason. The download file stays as it was. Where permissions matter the
// tool runs as the user nobody; the full disk is a small tmpfs in a mount namespace of the
// test's own. A run that goes through writes nothing on standard error.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>

#include "directory_names.h"
#include "expected_texts.h"
#include "harness.h"

namespace {

using expected::kBanner;
using expected::kHelpHint;
using expected::kLoginMissing;
using expected::kUsage;

constexpr uid_t kNobody = 65534;
// A user without an entry in the user database, who owns nothing else here.
constexpr uid_t kOperator = 4242;
const std::string kOld = "\"alt\"\r\n";

// A small result, and one of about 1.1 MB that outgrows a sort memory of 1M and a small
// disk; LEER has no SQL001.
const char* const kStatements =
    "[KLEIN]\nSQL001=SELECT 'b' UNION ALL SELECT 'a'\n"
    "[GROSS]\n"
    "SQL001=WITH RECURSIVE g(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM g WHERE i < 10000)\n"
    "SQL002=SELECT i, printf('%0100d', i) FROM g\n"
    "[LEER]\nSQL002=SELECT 1\n";

// The tree of one case: the login, the statements, the SQLite data source, and the old
// download file jobs/run/out.dta.
struct CaseTree {
  CaseTree() {
    tree.WriteLogin("SQLITE", "DB", "leser", "geheim99");
    tree.AddSqlite("DB", "CREATE TABLE t (x INTEGER);");
    tree.WriteStatements("SQLITE", kStatements);
    WriteFile(target, kOld);
  }
  // The path as the tool shows it: absolute, from the physical root of the tree.
  std::string Shown(const std::string& relative) const {
    return (fs::canonical(tree.root()) / relative).string();
  }

  ToolTree tree;
  fs::path target = tree.work() / "out.dta";
};

// Runs `undo` when it goes.
struct Undo {
  std::function<void()> undo;
  ~Undo() { undo(); }
};

// What a case runs and what it expects; `keep` holds what must last until the run is over
// (a lock, a mount), and `skip` says why the case cannot be set up here.
struct Expected {
  std::vector<std::string> args;
  RunOptions options;
  int exit_code = 0;
  std::string out;
  std::string reason;
  std::shared_ptr<Undo> keep = nullptr;
  const char* skip = nullptr;
};

std::string Why(int error, const std::string& call, bool as_nobody = false) {
  return SystemReason(error) + " (" + call + (as_nobody ? ", Benutzer nobody" : "") + ")";
}

std::string NoStatement(const CaseTree& t, const std::string& section) {
  return "Keine SQL-Anweisung in Sektion '" + section + "' der Datei " +
         t.Shown("bin/QUARNELSTROBEX.SQLITE.INI") + "\n";
}

std::string Refused(const std::string& name) {
  return "Datei konnte nicht erstellt werden:\n" + name + "\n";
}

RunOptions AsNobody() {
  RunOptions options;
  options.run_as = kNobody;
  return options;
}

// ---- Exit 99: the converted settings file not found ---------------------------------------

Expected ConvertedMissing(CaseTree& t) {
  fs::remove(t.tree.converted());
  return {{"KLEIN", "T1", "out.dta", "1"},
          {},
          99,
          "Konvertierte Ini-Datei nicht gefunden",
          "Konvertierte Ini-Datei " + t.Shown("Files/12345") + ": " + Why(ENOENT, "stat") + "; " +
              kHelpHint};
}

Expected ConvertedIsADirectory(CaseTree& t) {
  fs::remove(t.tree.converted());
  fs::create_directory(t.tree.converted());
  return {
      {"KLEIN", "T1", "out.dta", "1"},
      {},
      99,
      "Konvertierte Ini-Datei nicht gefunden",
      "Konvertierte Ini-Datei " + t.Shown("Files/12345") + ": keine regulaere Datei; " + kHelpHint};
}

Expected ConvertedInAClosedDirectory(CaseTree& t) {
  chmod(t.tree.converted().parent_path().c_str(), 0700);
  return {{"KLEIN", "T1", "out.dta", "1"},
          AsNobody(),
          99,
          "Konvertierte Ini-Datei nicht gefunden",
          "Konvertierte Ini-Datei " + t.Shown("Files/12345") + ": " + Why(EACCES, "stat", true) +
              "; " + kHelpHint};
}

// ---- Exit 5: the converted settings file unreadable, or a value empty ---------------------

Expected ConvertedUnreadable(CaseTree& t) {
  // Not even for its owner, the runner.
  chmod(t.tree.converted().c_str(), 0);
  return {{"KLEIN", "T1", "out.dta", "1"},
          AsNobody(),
          5,
          kLoginMissing,
          "Konvertierte Ini-Datei " + t.Shown("Files/12345") + ": " + Why(EACCES, "open", true)};
}

Expected PasswordMissing(CaseTree& t) {
  t.tree.WriteConverted(
      "K;ALLGEMEIN;1\n10;DB_SYSTEM;SQLITE\nK;ALLGEMEIN;2\n11;DATABASE;DB\n"
      "K;ALLGEMEIN;3\n12;LOGIN;leser\n");
  return {{"KLEIN", "T1", "out.dta", "1"},
          {},
          5,
          kLoginMissing,
          "Konvertierte Ini-Datei " + t.Shown("Files/12345") + ": kein Wert fuer PASS"};
}

Expected ConvertedEmpty(CaseTree& t) {
  t.tree.WriteConverted("");
  return {{"KLEIN", "T1", "out.dta", "1"},
          {},
          5,
          kLoginMissing,
          "Konvertierte Ini-Datei " + t.Shown("Files/12345") +
              ": kein Wert fuer DB_SYSTEM, DATABASE, LOGIN, PASS"};
}

// ---- Exits 1 and 2: the command line ------------------------------------------------------

Expected TooFewArguments(CaseTree&) {
  return {{"KLEIN", "T1"},
          {},
          1,
          kBanner + "Falsche Anzahl Parameter\n\n" + kUsage,
          "zu wenige Argumente: 2 statt 4 (Sektionsname Terminalname Zieldatei ReplaceFlag)"};
}

Expected WrongFlag(CaseTree&) {
  return {{"KLEIN", "T1", "out.dta", "j"},
          {},
          2,
          kBanner + "Falsches ReplaceFlag Erlaubt: '0' oder '1'\n\n" + kUsage,
          "ReplaceFlag 'j': erlaubt sind 0 (Anhaengen) und 1 (Ersetzen)"};
}

// ---- Exit 3: no statement -----------------------------------------------------------------

const char* const kStatementFile = "bin/QUARNELSTROBEX.SQLITE.INI";

Expected StatementFileMissing(CaseTree& t) {
  fs::remove(t.tree.root() / kStatementFile);
  return {{"KLEIN", "T1", "out.dta", "1"},
          {},
          3,
          NoStatement(t, "KLEIN"),
          "Anweisungsdatei " + t.Shown(kStatementFile) + ": " + Why(ENOENT, "open")};
}

Expected StatementFileUnreadable(CaseTree& t) {
  chmod((t.tree.root() / kStatementFile).c_str(), 0600);
  return {{"KLEIN", "T1", "out.dta", "1"},
          AsNobody(),
          3,
          NoStatement(t, "KLEIN"),
          "Anweisungsdatei " + t.Shown(kStatementFile) + ": " + Why(EACCES, "open", true)};
}

Expected StatementFileIsAFifo(CaseTree& t) {
  fs::remove(t.tree.root() / kStatementFile);
  mkfifo((t.tree.root() / kStatementFile).c_str(), 0644);
  return {{"KLEIN", "T1", "out.dta", "1"},
          {},
          3,
          NoStatement(t, "KLEIN"),
          "Anweisungsdatei " + t.Shown(kStatementFile) + ": keine regulaere Datei"};
}

Expected NoSuchSection(CaseTree& t) {
  return {{"KLIEN", "T1", "out.dta", "1"},
          {},
          3,
          NoStatement(t, "KLIEN"),
          "Anweisungsdatei " + t.Shown(kStatementFile) + ": keine Sektion [KLIEN]"};
}

Expected SectionWithoutFirstLine(CaseTree& t) {
  return {{"LEER", "T1", "out.dta", "1"},
          {},
          3,
          NoStatement(t, "LEER"),
          "Anweisungsdatei " + t.Shown(kStatementFile) + ": Sektion [LEER] ohne Wert fuer SQL001"};
}

// ---- Exit 6: the download file ------------------------------------------------------------

template <const char* kFlag>
Expected DirectoryMissing(CaseTree& t) {
  return {{"KLEIN", "T1", "fehlt/out.dta", kFlag},
          {},
          6,
          Refused("fehlt/out.dta"),
          "Zieldatei " + t.Shown("jobs/run/fehlt/out.dta") + ": Verzeichnis " +
              t.Shown("jobs/run/fehlt") + ": " + Why(ENOENT, "open")};
}

// The working directory is root's: nobody may make no new file in it.
template <const char* kFlag>
Expected DirectoryOfAnotherUser(CaseTree& t) {
  return {{"KLEIN", "T1", "neu.dta", kFlag},
          AsNobody(),
          6,
          Refused("neu.dta"),
          "Zieldatei " + t.Shown("jobs/run/neu.dta") + ": Verzeichnis " + t.Shown("jobs/run") +
              ": " + Why(EACCES, "open", true)};
}

// The user's own directory, made read-only.
template <const char* kFlag>
Expected DirectoryReadOnly(CaseTree& t) {
  chown(t.tree.work().c_str(), kNobody, kNobody);
  chmod(t.tree.work().c_str(), 0555);
  return {{"KLEIN", "T1", "neu.dta", kFlag},
          AsNobody(),
          6,
          Refused("neu.dta"),
          "Zieldatei " + t.Shown("jobs/run/neu.dta") + ": Verzeichnis " + t.Shown("jobs/run") +
              ": " + Why(EACCES, "open", true)};
}

template <const char* kFlag>
Expected TargetReadOnly(CaseTree& t) {
  chown(t.tree.work().c_str(), kNobody, kNobody);
  chown(t.target.c_str(), kNobody, kNobody);
  chmod(t.target.c_str(), 0444);
  return {{"KLEIN", "T1", "out.dta", kFlag},
          AsNobody(),
          6,
          Refused("out.dta"),
          "Zieldatei " + t.Shown("jobs/run/out.dta") + ": " + Why(EACCES, "open", true)};
}

// A tmpfs of 64 KiB holds the old download file; the new records take about 1.1 MB. The
// mount lives in a mount namespace of this test process and its children, and goes with
// the process whatever happens.
std::shared_ptr<Undo> SmallDisk(const fs::path& directory) {
  static const bool own_namespace =
      unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  fs::create_directory(directory);
  if (!own_namespace || mount("tmpfs", directory.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0) {
    return nullptr;
  }
  WriteFile(directory / "out.dta", kOld);
  return std::make_shared<Undo>([directory] { umount2(directory.c_str(), MNT_DETACH); });
}

template <const char* kFlag>
Expected DiskFull(CaseTree& t) {
  Expected e{{"GROSS", "T1", (t.tree.root() / "voll/out.dta").string(), kFlag},
             {},
             6,
             Refused((t.tree.root() / "voll/out.dta").string()),
             "Zieldatei " + t.Shown("voll/out.dta") + ": " + Why(ENOSPC, "write")};
  e.keep = SmallDisk(t.tree.root() / "voll");
  if (!e.keep) e.skip = "no tmpfs can be mounted here";

  return e;
}

// This process holds the lock, on an open file of its own, past QUARNELSTROBEX_TIMEOUT.
template <const char* kFlag>
Expected LockHeld(CaseTree& t) {
  Expected e{{"KLEIN", "T1", "out.dta", kFlag},
             {},
             6,
             Refused("out.dta"),
             "Zieldatei " + t.Shown("jobs/run/out.dta") +
                 ": ein anderer Prozess hielt die Sperre (flock) laenger, als "
                 "QUARNELSTROBEX_TIMEOUT=1 erlaubt"};
  e.options.env["QUARNELSTROBEX_TIMEOUT"] = "1";
  const int fd = open(t.target.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0 && flock(fd, LOCK_EX) == 0) {
    e.keep = std::make_shared<Undo>([fd] { close(fd); });
  } else {
    e.skip = "the test cannot lock the download file";
  }
  return e;
}

std::string SharedRefusal(const CaseTree& t, const std::string& name) {
  return "Zieldatei " + t.Shown("pub/" + name) + ": gehoert einem anderen Benutzer im " +
         "gemeinsamen Verzeichnis " + t.Shown("pub") +
         " und wird nicht benutzt (nur Eintraege von nobody und vom Besitzer des Verzeichnisses)";
}

fs::path SharedDirectory(const CaseTree& t) {
  const fs::path pub = t.tree.root() / "pub";
  fs::create_directory(pub);
  chmod(pub.c_str(), 01777);
  return pub;
}

// Another user's file, in a sticky directory that everybody may write.
template <const char* kFlag>
Expected SharedDirectoryFile(CaseTree& t) {
  const fs::path file = SharedDirectory(t) / "x.dta";
  WriteFile(file, kOld);
  chown(file.c_str(), kOperator, kOperator);
  chmod(file.c_str(), 0666);
  return {{"KLEIN", "T1", file.string(), kFlag},
          AsNobody(),
          6,
          Refused(file.string()),
          SharedRefusal(t, "x.dta")};
}

// The words of a link in pub that belongs neither to nobody nor to pub's owner.
std::string SharedLinkRefusal(const CaseTree& t) {
  return "ist ein Verweis eines anderen Benutzers im gemeinsamen Verzeichnis " + t.Shown("pub") +
         " und wird nicht verfolgt (nur Verweise von nobody und vom Besitzer des Verzeichnisses)";
}

// Another user's link there, to a file that nobody may write.
template <const char* kFlag>
Expected SharedDirectoryLink(CaseTree& t) {
  const fs::path link = SharedDirectory(t) / "y.dta";
  const fs::path aim = t.tree.root() / "ziel.dta";
  WriteFile(aim, kOld);
  chown(aim.c_str(), kNobody, kNobody);
  fs::create_symlink(aim, link);
  lchown(link.c_str(), kOperator, kOperator);
  return {{"KLEIN", "T1", link.string(), kFlag},
          AsNobody(),
          6,
          Refused(link.string()),
          "Zieldatei " + t.Shown("pub/y.dta") + ": " + SharedLinkRefusal(t)};
}

// Another user's link there as a directory of the name, to a directory of nobody's that
// holds a file of theirs: the link is named before the reason, and neither the file nor
// its directory changes.
template <const char* kFlag>
Expected SharedDirectoryLinkOnTheWay(CaseTree& t) {
  const fs::path link = SharedDirectory(t) / "x";
  const fs::path aim = t.tree.root() / "privat";
  fs::create_directory(aim);
  chown(aim.c_str(), kNobody, kNobody);
  chmod(aim.c_str(), 0700);
  WriteFile(aim / "out.dta", kOld);
  chown((aim / "out.dta").c_str(), kNobody, kNobody);
  fs::create_directory_symlink(aim, link);
  lchown(link.c_str(), kOperator, kOperator);
  const fs::path name = link / "out.dta";
  return {{"KLEIN", "T1", name.string(), kFlag},
          AsNobody(),
          6,
          Refused(name.string()),
          "Zieldatei " + t.Shown("pub/x/out.dta") + ": " + t.Shown("pub/x") + ": " +
              SharedLinkRefusal(t)};
}

// A file of nobody's own there with a second name in a directory of theirs, as another
// user could make it where fs.protected_hardlinks is 0: its owner would pass, its other
// name does not.
template <const char* kFlag>
Expected SharedDirectoryHardLink(CaseTree& t) {
  const fs::path file = SharedDirectory(t) / "z.dta";
  const fs::path first = t.tree.root() / "eigen.dta";
  WriteFile(first, kOld);
  chown(first.c_str(), kNobody, kNobody);
  chmod(first.c_str(), 0600);
  fs::create_hard_link(first, file);
  return {{"KLEIN", "T1", file.string(), kFlag},
          AsNobody(),
          6,
          Refused(file.string()),
          "Zieldatei " + t.Shown("pub/z.dta") +
              ": hat weitere Namen (harte Verweise) und wird im gemeinsamen Verzeichnis " +
              t.Shown("pub") + " nicht benutzt (dort nur Dateien mit einem einzigen Namen)"};
}

// ---- Exit 9: the sort's temporary space and the settings ----------------------------------

Expected SpillDirectoryMissing(CaseTree& t) {
  Expected e{{"GROSS", "T1", "out.dta", "1"},
             {},
             9,
             "Zwischendatei der Sortierung konnte nicht geschrieben werden:\n" +
                 (t.tree.root() / "fehlt").string() + "\n" + SystemReason(ENOENT) + "\n",
             "Zwischendateien der Sortierung in " + t.Shown("fehlt") + ": " + Why(ENOENT, "open")};
  e.options.env["TMPDIR"] = (t.tree.root() / "fehlt").string();
  e.options.env["QUARNELSTROBEX_SORT_MEMORY"] = "1M";
  return e;
}

Expected SortMemoryInvalid(CaseTree&) {
  Expected e{{"KLEIN", "T1", "out.dta", "1"},
             {},
             9,
             "Ungueltige Speichergrenze fuer die Sortierung: QUARNELSTROBEX_SORT_MEMORY=viel\n"
             "Erlaubt sind Bytes oder eine Zahl mit K, M oder G (z. B. 64M), mindestens 1M.\n",
             "QUARNELSTROBEX_SORT_MEMORY='viel' ist keine Groesse von mindestens 1M"};
  e.options.env["QUARNELSTROBEX_SORT_MEMORY"] = "viel";
  return e;
}

Expected TimeoutInvalid(CaseTree&) {
  Expected e{{"KLEIN", "T1", "out.dta", "1"},
             {},
             9,
             "Ungueltige Zeitgrenze: QUARNELSTROBEX_TIMEOUT=10m\n"
             "Erlaubt ist eine ganze Zahl von Sekunden von 1 bis 86400.\n",
             "QUARNELSTROBEX_TIMEOUT='10m' ist keine ganze Zahl von 1 bis 86400"};
  e.options.env["QUARNELSTROBEX_TIMEOUT"] = "10m";
  return e;
}

// ---- Exit 10: the locale ------------------------------------------------------------------

Expected LocaleMissing(CaseTree&) {
  Expected e{{"KLEIN", "T1", "out.dta", "1"},
             {},
             10,
             "Gebietsschema nicht verfuegbar: qq_ZZ.UTF-8\n",
             "Gebietsschema qq_ZZ.UTF-8 aus LC_ALL ist nicht installiert (locale -a nennt die "
             "installierten)"};
  e.options.env["LC_ALL"] = "qq_ZZ.UTF-8";
  return e;
}

struct FailureCase {
  const char* name;
  Expected (*prepare)(CaseTree&);
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// Each file of `directory` with its content, for "untouched".
std::map<std::string, std::string> Contents(const fs::path& directory) {
  std::map<std::string, std::string> contents;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(directory, ignored)) {
    contents[entry.path().filename().string()] =
        entry.is_regular_file(ignored) ? ReadFile(entry.path()) : "(no regular file)";
  }
  return contents;
}

class FailureReasonTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailureReasonTest, SaysWhyAndLeavesTheDownloadFile) {
  const FailureCase& c = GetParam();
  CaseTree t;
  Expected e = c.prepare(t);
  if (e.options.run_as && geteuid() != 0) GTEST_SKIP() << "runs as nobody, which needs root";
  if (e.skip != nullptr) GTEST_SKIP() << e.skip;
  const fs::path target = e.args.size() > 2 ? fs::path(e.args[2]) : fs::path("out.dta");
  const fs::path directory = (target.is_absolute() ? target : t.tree.work() / target).parent_path();
  const auto before = Contents(directory);
  const auto work_before = Contents(t.tree.work());

  const RunResult r = t.tree.Run(e.args, e.options);
  EXPECT_EQ(r.exit_code, e.exit_code);
  EXPECT_EQ(r.out, e.out);
  EXPECT_EQ(r.err, expected::kReasonPrefix + e.reason + "\n");
  EXPECT_EQ(r.err.find("geheim99"), std::string::npos);
  EXPECT_EQ(Contents(directory), before);
  EXPECT_EQ(Contents(t.tree.work()), work_before);

  // Under /D the trace shows the same reason, as a line of its own before the message.
  if (e.args.size() == 4) {
    std::vector<std::string> traced = e.args;
    traced.push_back("/D");
    const RunResult d = t.tree.Run(traced, e.options);
    EXPECT_EQ(d.exit_code, e.exit_code);
    EXPECT_EQ(d.err, r.err);
    EXPECT_NE(d.out.find("  Grund: " + e.reason + "\n" + e.out), std::string::npos) << d.out;
    EXPECT_EQ(Contents(directory), before);
  }
}

constexpr char kAppend[] = "0";
constexpr char kReplace[] = "1";

INSTANTIATE_TEST_SUITE_P(
    FailureReasonE2e, FailureReasonTest,
    ::testing::Values(
        FailureCase{"ConvertedMissing", ConvertedMissing},
        FailureCase{"ConvertedIsADirectory", ConvertedIsADirectory},
        FailureCase{"ConvertedInAClosedDirectory", ConvertedInAClosedDirectory},
        FailureCase{"ConvertedUnreadable", ConvertedUnreadable},
        FailureCase{"PasswordMissing", PasswordMissing},
        FailureCase{"ConvertedEmpty", ConvertedEmpty},
        FailureCase{"TooFewArguments", TooFewArguments}, FailureCase{"WrongFlag", WrongFlag},
        FailureCase{"StatementFileMissing", StatementFileMissing},
        FailureCase{"StatementFileUnreadable", StatementFileUnreadable},
        FailureCase{"StatementFileIsAFifo", StatementFileIsAFifo},
        FailureCase{"NoSuchSection", NoSuchSection},
        FailureCase{"SectionWithoutFirstLine", SectionWithoutFirstLine},
        FailureCase{"DirectoryMissingAppend", DirectoryMissing<kAppend>},
        FailureCase{"DirectoryMissingReplace", DirectoryMissing<kReplace>},
        FailureCase{"DirectoryOfAnotherUserAppend", DirectoryOfAnotherUser<kAppend>},
        FailureCase{"DirectoryOfAnotherUserReplace", DirectoryOfAnotherUser<kReplace>},
        FailureCase{"DirectoryReadOnlyAppend", DirectoryReadOnly<kAppend>},
        FailureCase{"DirectoryReadOnlyReplace", DirectoryReadOnly<kReplace>},
        FailureCase{"TargetReadOnlyAppend", TargetReadOnly<kAppend>},
        FailureCase{"TargetReadOnlyReplace", TargetReadOnly<kReplace>},
        FailureCase{"DiskFullAppend", DiskFull<kAppend>},
        FailureCase{"DiskFullReplace", DiskFull<kReplace>},
        FailureCase{"LockHeldAppend", LockHeld<kAppend>},
        FailureCase{"LockHeldReplace", LockHeld<kReplace>},
        FailureCase{"SharedDirectoryFileAppend", SharedDirectoryFile<kAppend>},
        FailureCase{"SharedDirectoryFileReplace", SharedDirectoryFile<kReplace>},
        FailureCase{"SharedDirectoryLinkAppend", SharedDirectoryLink<kAppend>},
        FailureCase{"SharedDirectoryLinkReplace", SharedDirectoryLink<kReplace>},
        FailureCase{"SharedDirectoryLinkOnTheWayAppend", SharedDirectoryLinkOnTheWay<kAppend>},
        FailureCase{"SharedDirectoryLinkOnTheWayReplace", SharedDirectoryLinkOnTheWay<kReplace>},
        FailureCase{"SharedDirectoryHardLinkAppend", SharedDirectoryHardLink<kAppend>},
        FailureCase{"SharedDirectoryHardLinkReplace", SharedDirectoryHardLink<kReplace>},
        FailureCase{"SpillDirectoryMissing", SpillDirectoryMissing},
        FailureCase{"SortMemoryInvalid", SortMemoryInvalid},
        FailureCase{"TimeoutInvalid", TimeoutInvalid}, FailureCase{"LocaleMissing", LocaleMissing}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// A run that goes through writes nothing on standard error, traced or not, in both modes,
// also when it spills.
TEST(FailureReasonE2eTest, RunThatGoesThroughIsSilentOnStandardError) {
  CaseTree t;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"KLEIN", "T1", "out.dta", "1"},
        std::vector<std::string>{"KLEIN", "T1", "out.dta", "0", "/D"},
        std::vector<std::string>{"GROSS", "T1", "gross.dta", "1"}}) {
    RunOptions options;
    options.env["QUARNELSTROBEX_SORT_MEMORY"] = "1M";
    const RunResult r = t.tree.Run(args, options);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.find("Grund"), std::string::npos);
  }
}

// Where standard error goes to the file of standard output (2>&1 into a log), the reason
// line stands on a line of its own even after the message without a line end, and the log
// of the next run starts on a new line.
TEST(FailureReasonE2eTest, ReasonStartsALineInACommonLog) {
  CaseTree t;
  fs::remove(t.tree.converted());
  RunOptions options;
  options.runner = {"/bin/sh", "-c", "exec \"$@\" 2>&1", "sh"};
  const RunResult r = t.tree.Run({"KLEIN", "T1", "out.dta", "1"}, options);
  EXPECT_EQ(r.exit_code, 99);
  EXPECT_EQ(r.out,
            "Konvertierte Ini-Datei nicht gefunden\nQUARNELSTROBEX.EXE: Konvertierte "
            "Ini-Datei " +
                t.Shown("Files/12345") + ": " + Why(ENOENT, "stat") + "; " + kHelpHint + "\n");
}

}  // namespace
