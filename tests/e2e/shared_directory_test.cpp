// The download file in a shared directory (sticky, writable by others, like /tmp): a link,
// a file or a FIFO that another user put under the target's name, or a link of theirs as a
// directory of the name, is neither followed nor opened, and a file there with another name
// is not opened either, whatever the kernel's own protections are set to. The run is
// refused as any target that cannot be made, and the other user's objects stay as they
// were. The user's own link, and the directory owner's, are still followed.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "directory_names.h"
#include "harness.h"

namespace {

constexpr uid_t kNobody = 65534;
// A user without an entry in the user database, who owns nothing else here.
constexpr uid_t kOperator = 4242;
const std::string kRecords = "\"neu\"\r\n";
const std::string kOld = "\"alt\"\r\n";

bool RunsAsRootWithRunuser() {
  return geteuid() == 0 && Shell("command -v runuser >/dev/null") == 0;
}

// Runs `command` as nobody; throws when it fails.
void AsNobody(const std::string& command) {
  if (Shell("runuser -u nobody -- sh -c '" + command + "'") != 0) {
    throw std::runtime_error("as nobody: " + command);
  }
}

struct Owner {
  uid_t uid;
  gid_t gid;
  mode_t mode;
};

Owner OwnerOf(const fs::path& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return {0, 0, 0};
  return {st.st_uid, st.st_gid, st.st_mode};
}

class SharedTree {
 public:
  SharedTree() {
    tree.WriteLogin("SQLITE", "DB", "leser", "geheim");
    tree.AddSqlite("DB", "CREATE TABLE t (x INTEGER);");
    tree.WriteStatements("SQLITE", "[NEU]\nSQL001=SELECT 'neu'\n");
    fs::create_directory(pub);
    EXPECT_EQ(chmod(pub.c_str(), 01777), 0);
    fs::create_directory(own);
  }
  // The run of `user` (nothing: root) with its own directory.
  RunResult Run(const std::string& flag, std::optional<uid_t> user) const {
    RunOptions options;
    options.run_as = user;
    return tree.Run({"NEU", "T1", target.string(), flag}, options);
  }
  void GiveOwn(uid_t user) const {
    EXPECT_EQ(chown(own.c_str(), user, user), 0);
    EXPECT_EQ(chmod(own.c_str(), 0700), 0);
  }

  ToolTree tree;
  fs::path pub = tree.root() / "pub";
  fs::path own = tree.root() / "own";  // the runner's, 0700: nobody may not even look in
  fs::path target = pub / "x.dta";
};

std::string Refused(const fs::path& target) {
  return "Datei konnte nicht erstellt werden:\n" + target.string() + "\n";
}

// The runner as the reason line names it: root, or the operator, who has no entry in the
// user database.
std::string UserNameOf(std::optional<uid_t> user) {
  return user ? "uid " + std::to_string(*user) : "root";
}

// ---- What another user put there ----------------------------------------------------------

struct PlantedCase {
  const char* name;
  // Plants the object as nobody; the runner's file `own/precious` exists (0600).
  std::function<void(const SharedTree&)> plant;
  // Checks after the run that the objects are unchanged and nothing went through them.
  std::function<void(const SharedTree&)> check;
};

void PrintTo(const PlantedCase& c, std::ostream* os) { *os << c.name; }

const PlantedCase kPlanted[] = {
    {"LinkToTheRunnersFile",
     [](const SharedTree& t) {
       AsNobody("ln -s " + (t.own / "precious").string() + " " + t.target.string());
     },
     [](const SharedTree& t) {
       EXPECT_EQ(ReadFile(t.own / "precious"), kOld);
       EXPECT_EQ(fs::read_symlink(t.target), t.own / "precious");
       EXPECT_EQ(OwnerOf(t.target).uid, kNobody);
     }},
    {"DanglingLinkIntoAClosedDirectory",
     [](const SharedTree& t) {
       AsNobody("ln -s " + (t.own / "neu.dta").string() + " " + t.target.string());
     },
     [](const SharedTree& t) {
       EXPECT_FALSE(fs::exists(fs::symlink_status(t.own / "neu.dta")));
       EXPECT_EQ(fs::read_symlink(t.target), t.own / "neu.dta");
     }},
    {"FileOpenToAll",
     [](const SharedTree& t) { AsNobody("umask 0 && echo fremd > " + t.target.string()); },
     [](const SharedTree& t) {
       EXPECT_EQ(ReadFile(t.target), "fremd\n");
       const Owner o = OwnerOf(t.target);
       EXPECT_EQ(o.uid, kNobody);
       EXPECT_EQ(o.mode & 07777, 0666u);
     }},
    {"FifoWithAReader",
     [](const SharedTree& t) { AsNobody("mkfifo -m 0666 " + t.target.string()); },
     [](const SharedTree& t) {
       EXPECT_TRUE(S_ISFIFO(OwnerOf(t.target).mode));
       EXPECT_EQ(OwnerOf(t.target).uid, kNobody);
     }},
};

struct RunnerCase {
  const char* name;
  std::optional<uid_t> user;
};

void PrintTo(const RunnerCase& c, std::ostream* os) { *os << c.name; }

class PlantedTest : public ::testing::TestWithParam<std::tuple<PlantedCase, RunnerCase>> {};

TEST_P(PlantedTest, IsRefusedAndLeftAsItWas) {
  if (!RunsAsRootWithRunuser()) GTEST_SKIP() << "needs root and runuser";
  const auto& [c, runner] = GetParam();
  for (const char* flag : {"1", "0"}) {
    SCOPED_TRACE(flag);
    SharedTree t;
    WriteFile(t.own / "precious", kOld);
    EXPECT_EQ(chmod((t.own / "precious").c_str(), 0600), 0);
    if (runner.user) {
      EXPECT_EQ(chown((t.own / "precious").c_str(), *runner.user, *runner.user), 0);
      t.GiveOwn(*runner.user);
    } else {
      EXPECT_EQ(chmod(t.own.c_str(), 0700), 0);
    }
    c.plant(t);
    // A reader that takes whatever comes, as the other user's would.
    const int reader = S_ISFIFO(OwnerOf(t.target).mode)
                           ? open(t.target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)
                           : -1;
    RunResult r = t.Run(flag, runner.user);
    EXPECT_EQ(r.exit_code, 6) << r.out;
    EXPECT_EQ(r.out, Refused(t.target));
    c.check(t);
    if (reader >= 0) {
      char byte;
      EXPECT_LE(read(reader, &byte, 1), 0) << "a record went through the FIFO";
      close(reader);
    }
    // Nothing beside the planted object, no new file of the runner's in its directory.
    EXPECT_EQ(std::distance(fs::directory_iterator(t.pub), fs::directory_iterator()), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(SharedDirectoryE2e, PlantedTest,
                         ::testing::Combine(::testing::ValuesIn(kPlanted),
                                            ::testing::Values(RunnerCase{"Root", std::nullopt},
                                                              RunnerCase{"Operator", kOperator})),
                         [](const ::testing::TestParamInfo<PlantedTest::ParamType>& info) {
                           return std::string(std::get<0>(info.param).name) + "As" +
                                  std::get<1>(info.param).name;
                         });

// ---- What is still followed and written ---------------------------------------------------

enum class Trusted { kRunnersLink, kDirectoryOwnersLink, kRunnersFile };

struct TrustedCase {
  const char* name;
  Trusted what;
  std::optional<uid_t> user;
};

void PrintTo(const TrustedCase& c, std::ostream* os) { *os << c.name; }

class TrustedTest : public ::testing::TestWithParam<TrustedCase> {};

TEST_P(TrustedTest, IsFollowedOrWritten) {
  if (!RunsAsRootWithRunuser()) GTEST_SKIP() << "needs root and runuser";
  const TrustedCase& c = GetParam();
  const uid_t runner = c.user.value_or(0);
  for (const char* flag : {"1", "0"}) {
    SCOPED_TRACE(flag);
    SharedTree t;
    t.GiveOwn(runner);
    const fs::path file = t.own / "own.dta";
    WriteFile(file, kOld);
    EXPECT_EQ(chown(file.c_str(), runner, runner), 0);
    fs::path written = file;
    switch (c.what) {
      case Trusted::kRunnersLink:
        fs::create_symlink(file, t.target);
        EXPECT_EQ(lchown(t.target.c_str(), runner, runner), 0);
        break;
      case Trusted::kDirectoryOwnersLink:
        // The directory belongs to nobody, who put the link there.
        EXPECT_EQ(chown(t.pub.c_str(), kNobody, kNobody), 0);
        AsNobody("ln -s " + file.string() + " " + t.target.string());
        break;
      case Trusted::kRunnersFile:
        WriteFile(t.target, kOld);
        EXPECT_EQ(chown(t.target.c_str(), runner, runner), 0);
        written = t.target;
        break;
    }
    RunResult r = t.Run(flag, c.user);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(r.out, "1 Saetze kopiert in Datei " + t.target.string() + " \n");
    EXPECT_EQ(ReadFile(written), std::string(flag) == "1" ? kRecords : kOld + kRecords);
    EXPECT_EQ(fs::is_symlink(t.target), c.what != Trusted::kRunnersFile);
  }
}

INSTANTIATE_TEST_SUITE_P(
    SharedDirectoryE2e, TrustedTest,
    ::testing::Values(TrustedCase{"RootsOwnLink", Trusted::kRunnersLink, std::nullopt},
                      TrustedCase{"OperatorsOwnLink", Trusted::kRunnersLink, kOperator},
                      TrustedCase{"DirectoryOwnersLinkForRoot", Trusted::kDirectoryOwnersLink,
                                  std::nullopt},
                      TrustedCase{"OperatorsOwnFile", Trusted::kRunnersFile, kOperator}),
    [](const ::testing::TestParamInfo<TrustedCase>& info) { return info.param.name; });

// ---- Links in the directory part of the name -----------------------------------------------

enum class Mode { kReplace, kAppend, kInPlace };

const char* FlagOf(Mode mode) { return mode == Mode::kAppend ? "0" : "1"; }

// Makes `own` take no new file, so that a replace writes in place: the operator's directory
// loses its write bit; root, whom no bit stops, needs the immutable attribute. False where
// the file system does not take it.
bool CloseForNewFiles(const fs::path& own, std::optional<uid_t> user) {
  if (user) return chmod(own.c_str(), 0500) == 0;
  return Shell("chattr +i " + own.string() + " 2>/dev/null") == 0;
}

void OpenForNewFiles(const fs::path& own) {
  Shell("chattr -i " + own.string() + " 2>/dev/null");
  chmod(own.c_str(), 0700);
}

enum class PathLink { kDangling, kToAClosedDirectory, kToTheRunnersFile };

struct PathLinkCase {
  const char* name;
  PathLink link;
  Mode mode;
};

void PrintTo(const PathLinkCase& c, std::ostream* os) { *os << c.name; }

class PathLinkTest : public ::testing::TestWithParam<std::tuple<PathLinkCase, RunnerCase>> {};

// Another user's link `pub/x` as a directory of the name: to a directory that does not exist,
// to the runner's directory that nobody else may enter, and there to the runner's file. The
// run is refused before anything is created or opened, and the link stays.
TEST_P(PathLinkTest, AnotherUsersLinkInTheDirectoryPartIsNotFollowed) {
  if (!RunsAsRootWithRunuser()) GTEST_SKIP() << "needs root and runuser";
  const auto& [c, runner] = GetParam();
  SharedTree t;
  const fs::path precious = t.own / "precious";
  WriteFile(precious, kOld);
  EXPECT_EQ(chmod(precious.c_str(), 0600), 0);
  if (runner.user) {
    EXPECT_EQ(chown(precious.c_str(), *runner.user, *runner.user), 0);
    t.GiveOwn(*runner.user);
  } else {
    EXPECT_EQ(chmod(t.own.c_str(), 0700), 0);
  }
  const fs::path to = c.link == PathLink::kDangling ? t.own / "fehlt" : t.own;
  AsNobody("ln -s " + to.string() + " " + (t.pub / "x").string());
  const fs::path name =
      t.pub / "x" / (c.link == PathLink::kToTheRunnersFile ? "precious" : "neu.dta");
  if (c.mode == Mode::kInPlace && !CloseForNewFiles(t.own, runner.user)) {
    GTEST_SKIP() << "the directory cannot be closed for new files here";
  }
  RunOptions options;
  options.run_as = runner.user;
  RunResult r = t.tree.Run({"NEU", "T1", name.string(), FlagOf(c.mode)}, options);
  OpenForNewFiles(t.own);
  EXPECT_EQ(r.exit_code, 6) << r.out;
  EXPECT_EQ(r.out, Refused(name));
  // The reason line names the link, whatever it leads to.
  EXPECT_EQ(r.err, "QUARNELSTROBEX.EXE: Zieldatei " + name.string() + ": " +
                       (t.pub / "x").string() +
                       ": ist ein Verweis eines anderen Benutzers im gemeinsamen Verzeichnis " +
                       t.pub.string() + " und wird nicht verfolgt (nur Verweise von " +
                       UserNameOf(runner.user) + " und vom Besitzer des Verzeichnisses)\n");
  EXPECT_EQ(Names(t.own), std::vector<std::string>{"precious"});
  EXPECT_EQ(ReadFile(precious), kOld);
  EXPECT_EQ(OwnerOf(precious).mode & 07777, 0600u);
  EXPECT_EQ(fs::read_symlink(t.pub / "x"), to);
  EXPECT_EQ(OwnerOf(t.pub / "x").uid, kNobody);
  EXPECT_EQ(Names(t.pub), std::vector<std::string>{"x"});
}

INSTANTIATE_TEST_SUITE_P(
    SharedDirectoryE2e, PathLinkTest,
    ::testing::Combine(
        ::testing::Values(
            PathLinkCase{"DanglingReplace", PathLink::kDangling, Mode::kReplace},
            PathLinkCase{"DanglingAppend", PathLink::kDangling, Mode::kAppend},
            PathLinkCase{"ClosedDirectoryReplace", PathLink::kToAClosedDirectory, Mode::kReplace},
            PathLinkCase{"ClosedDirectoryAppend", PathLink::kToAClosedDirectory, Mode::kAppend},
            PathLinkCase{"RunnersFileReplace", PathLink::kToTheRunnersFile, Mode::kReplace},
            PathLinkCase{"RunnersFileAppend", PathLink::kToTheRunnersFile, Mode::kAppend},
            PathLinkCase{"RunnersFileInPlace", PathLink::kToTheRunnersFile, Mode::kInPlace}),
        ::testing::Values(RunnerCase{"Root", std::nullopt}, RunnerCase{"Operator", kOperator})),
    [](const ::testing::TestParamInfo<PathLinkTest::ParamType>& info) {
      return std::string(std::get<0>(info.param).name) + "As" + std::get<1>(info.param).name;
    });

struct TrustedPathCase {
  const char* name;
  bool directory_owners;  // the link is the directory owner's (nobody's), else the runner's
  Mode mode;
  std::optional<uid_t> user;
};

void PrintTo(const TrustedPathCase& c, std::ostream* os) { *os << c.name; }

class TrustedPathTest : public ::testing::TestWithParam<TrustedPathCase> {};

// The runner's own link, and the directory owner's, are followed in the directory part too;
// the name "pub/x/../own/own.dta" means what it means to the kernel: the parent of the
// directory that the link led to.
TEST_P(TrustedPathTest, OwnAndDirectoryOwnersLinkInTheDirectoryPartAreFollowed) {
  if (!RunsAsRootWithRunuser()) GTEST_SKIP() << "needs root and runuser";
  const TrustedPathCase& c = GetParam();
  const uid_t runner = c.user.value_or(0);
  SharedTree t;
  t.GiveOwn(runner);
  const fs::path file = t.own / "own.dta";
  WriteFile(file, kOld);
  EXPECT_EQ(chown(file.c_str(), runner, runner), 0);
  const fs::path link = t.pub / "x";
  if (c.directory_owners) {
    EXPECT_EQ(chown(t.pub.c_str(), kNobody, kNobody), 0);
    AsNobody("ln -s " + t.own.string() + " " + link.string());
  } else {
    fs::create_symlink(t.own, link);
    EXPECT_EQ(lchown(link.c_str(), runner, runner), 0);
  }
  if (c.mode == Mode::kInPlace && !CloseForNewFiles(t.own, c.user)) {
    GTEST_SKIP() << "the directory cannot be closed for new files here";
  }
  RunOptions options;
  options.run_as = c.user;
  for (const fs::path& name : {link / "own.dta", link / ".." / "own" / "own.dta"}) {
    SCOPED_TRACE(name);
    WriteFile(file, kOld);
    RunResult r = t.tree.Run({"NEU", "T1", name.string(), FlagOf(c.mode)}, options);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(r.out, "1 Saetze kopiert in Datei " + name.string() + " \n");
    EXPECT_EQ(ReadFile(file), c.mode == Mode::kAppend ? kOld + kRecords : kRecords);
  }
  OpenForNewFiles(t.own);
  EXPECT_EQ(Names(t.own), std::vector<std::string>{"own.dta"});
}

INSTANTIATE_TEST_SUITE_P(
    SharedDirectoryE2e, TrustedPathTest,
    ::testing::Values(
        TrustedPathCase{"RootsOwnLinkReplace", false, Mode::kReplace, std::nullopt},
        TrustedPathCase{"OperatorsOwnLinkAppend", false, Mode::kAppend, kOperator},
        TrustedPathCase{"OperatorsOwnLinkInPlace", false, Mode::kInPlace, kOperator},
        TrustedPathCase{"DirectoryOwnersLinkForRootAppend", true, Mode::kAppend, std::nullopt},
        TrustedPathCase{"DirectoryOwnersLinkForTheOperatorReplace", true, Mode::kReplace,
                        kOperator}),
    [](const ::testing::TestParamInfo<TrustedPathCase>& info) { return info.param.name; });

// ---- Another user's directory on the way -------------------------------------------------

enum class Inside { kLinkToTheRunnersFile, kTheirOwnFile, kDanglingLink };

struct OtherDirectoryCase {
  const char* name;
  Inside inside;
  Mode mode;
};

void PrintTo(const OtherDirectoryCase& c, std::ostream* os) { *os << c.name; }

class OtherDirectoryTest
    : public ::testing::TestWithParam<std::tuple<OtherDirectoryCase, RunnerCase>> {};

// Another user's directory `pub/x` in the shared directory, made before the run, holding
// what they chose under the target's name: a link to the runner's 0600 file, a file of
// their own that anybody may write, or a link to a name in the runner's closed directory.
// The directory is not entered: nothing is created, written or changed, there or where
// their link leads, and the reason line names the directory.
TEST_P(OtherDirectoryTest, IsNotEntered) {
  if (!RunsAsRootWithRunuser()) GTEST_SKIP() << "needs root and runuser";
  const auto& [c, runner] = GetParam();
  SharedTree t;
  const fs::path precious = t.own / "precious";
  WriteFile(precious, kOld);
  EXPECT_EQ(chmod(precious.c_str(), 0600), 0);
  if (runner.user) {
    EXPECT_EQ(chown(precious.c_str(), *runner.user, *runner.user), 0);
    t.GiveOwn(*runner.user);
  } else {
    EXPECT_EQ(chmod(t.own.c_str(), 0700), 0);
  }
  const fs::path theirs = t.pub / "x";
  const fs::path name = theirs / "t.dta";
  AsNobody("mkdir -m 0755 " + theirs.string());
  switch (c.inside) {
    case Inside::kLinkToTheRunnersFile:
      AsNobody("ln -s " + precious.string() + " " + name.string());
      break;
    case Inside::kTheirOwnFile:
      AsNobody("umask 0 && echo fremd > " + name.string());
      break;
    case Inside::kDanglingLink:
      AsNobody("ln -s " + (t.own / "neu.dta").string() + " " + name.string());
      break;
  }
  if (c.mode == Mode::kInPlace &&
      (!CloseForNewFiles(t.own, runner.user) || !CloseForNewFiles(theirs, runner.user))) {
    OpenForNewFiles(t.own);
    GTEST_SKIP() << "the directories cannot be closed for new files here";
  }
  RunOptions options;
  options.run_as = runner.user;
  RunResult r = t.tree.Run({"NEU", "T1", name.string(), FlagOf(c.mode)}, options);
  OpenForNewFiles(t.own);
  if (!runner.user) Shell("chattr -i " + theirs.string() + " 2>/dev/null");
  EXPECT_EQ(r.exit_code, 6) << r.out;
  EXPECT_EQ(r.out, Refused(name));
  EXPECT_EQ(r.err, "QUARNELSTROBEX.EXE: Zieldatei " + name.string() + ": " + theirs.string() +
                       ": ist ein Verzeichnis eines anderen Benutzers im gemeinsamen Verzeichnis " +
                       t.pub.string() + " und wird nicht betreten (nur Verzeichnisse von " +
                       UserNameOf(runner.user) + " und vom Besitzer des Verzeichnisses)\n");
  EXPECT_EQ(ReadFile(precious), kOld);
  EXPECT_EQ(OwnerOf(precious).mode & 07777, 0600u);
  EXPECT_EQ(Names(t.own), std::vector<std::string>{"precious"});
  EXPECT_EQ(Names(theirs), std::vector<std::string>{"t.dta"});
  EXPECT_EQ(Names(t.pub), std::vector<std::string>{"x"});
  EXPECT_EQ(OwnerOf(name).uid, kNobody);
  if (c.inside == Inside::kTheirOwnFile) {
    EXPECT_EQ(ReadFile(name), "fremd\n");
    EXPECT_EQ(OwnerOf(name).mode & 07777, 0666u);
  } else {
    EXPECT_TRUE(fs::is_symlink(name));
  }
}

INSTANTIATE_TEST_SUITE_P(
    SharedDirectoryE2e, OtherDirectoryTest,
    ::testing::Combine(
        ::testing::Values(
            OtherDirectoryCase{"LinkToTheRunnersFileReplace", Inside::kLinkToTheRunnersFile,
                               Mode::kReplace},
            OtherDirectoryCase{"LinkToTheRunnersFileAppend", Inside::kLinkToTheRunnersFile,
                               Mode::kAppend},
            OtherDirectoryCase{"LinkToTheRunnersFileInPlace", Inside::kLinkToTheRunnersFile,
                               Mode::kInPlace},
            OtherDirectoryCase{"TheirOwnFileReplace", Inside::kTheirOwnFile, Mode::kReplace},
            OtherDirectoryCase{"TheirOwnFileAppend", Inside::kTheirOwnFile, Mode::kAppend},
            OtherDirectoryCase{"TheirOwnFileInPlace", Inside::kTheirOwnFile, Mode::kInPlace},
            OtherDirectoryCase{"DanglingLinkReplace", Inside::kDanglingLink, Mode::kReplace},
            OtherDirectoryCase{"DanglingLinkAppend", Inside::kDanglingLink, Mode::kAppend}),
        ::testing::Values(RunnerCase{"Root", std::nullopt}, RunnerCase{"Operator", kOperator})),
    [](const ::testing::TestParamInfo<OtherDirectoryTest::ParamType>& info) {
      return std::string(std::get<0>(info.param).name) + "As" + std::get<1>(info.param).name;
    });

struct TrustedDirectoryCase {
  const char* name;
  bool directory_owners;  // the directory is the shared directory's owner's, else the runner's
  Mode mode;
  std::optional<uid_t> user;
};

void PrintTo(const TrustedDirectoryCase& c, std::ostream* os) { *os << c.name; }

class TrustedDirectoryTest : public ::testing::TestWithParam<TrustedDirectoryCase> {};

// The runner's own directory in the shared directory, and one of the shared directory's
// owner (nobody's here), are entered, and the file there is written; "x/../x/t.dta" goes
// the same way.
TEST_P(TrustedDirectoryTest, OwnAndDirectoryOwnersDirectoryAreEntered) {
  if (!RunsAsRootWithRunuser()) GTEST_SKIP() << "needs root and runuser";
  const TrustedDirectoryCase& c = GetParam();
  const uid_t runner = c.user.value_or(0);
  SharedTree t;
  const fs::path dir = t.pub / "x";
  const fs::path file = dir / "t.dta";
  if (c.directory_owners) {
    EXPECT_EQ(chown(t.pub.c_str(), kNobody, kNobody), 0);
    // Open to all, so that a replace of the operator may make its new file there.
    AsNobody("mkdir -m 0777 " + dir.string() + " && umask 0 && echo > " + file.string());
  } else {
    fs::create_directory(dir);
    EXPECT_EQ(chown(dir.c_str(), runner, runner), 0);
    WriteFile(file, kOld);
    EXPECT_EQ(chown(file.c_str(), runner, runner), 0);
  }
  // In place: the directory takes no new file, from the operator (no write bit for anybody)
  // or from root (immutable).
  if (c.mode == Mode::kInPlace &&
      (c.user ? chmod(dir.c_str(), 0555) != 0 : !CloseForNewFiles(dir, c.user))) {
    GTEST_SKIP() << "the directory cannot be closed for new files here";
  }
  RunOptions options;
  options.run_as = c.user;
  for (const fs::path& name : {file, dir / ".." / "x" / "t.dta"}) {
    SCOPED_TRACE(name);
    WriteFile(file, kOld);
    RunResult r = t.tree.Run({"NEU", "T1", name.string(), FlagOf(c.mode)}, options);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "1 Saetze kopiert in Datei " + name.string() + " \n");
    EXPECT_EQ(ReadFile(file), c.mode == Mode::kAppend ? kOld + kRecords : kRecords);
  }
  OpenForNewFiles(dir);
  EXPECT_EQ(Names(dir), std::vector<std::string>{"t.dta"});
}

INSTANTIATE_TEST_SUITE_P(
    SharedDirectoryE2e, TrustedDirectoryTest,
    ::testing::Values(
        TrustedDirectoryCase{"RootsOwnReplace", false, Mode::kReplace, std::nullopt},
        TrustedDirectoryCase{"OperatorsOwnAppend", false, Mode::kAppend, kOperator},
        TrustedDirectoryCase{"OperatorsOwnReplace", false, Mode::kReplace, kOperator},
        TrustedDirectoryCase{"OperatorsOwnInPlace", false, Mode::kInPlace, kOperator},
        TrustedDirectoryCase{"DirectoryOwnersForRootAppend", true, Mode::kAppend, std::nullopt},
        TrustedDirectoryCase{"DirectoryOwnersForRootInPlace", true, Mode::kInPlace, std::nullopt},
        TrustedDirectoryCase{"DirectoryOwnersForTheOperatorReplace", true, Mode::kReplace,
                             kOperator},
        TrustedDirectoryCase{"DirectoryOwnersForTheOperatorInPlace", true, Mode::kInPlace,
                             kOperator}),
    [](const ::testing::TestParamInfo<TrustedDirectoryCase>& info) { return info.param.name; });

// ---- Hard links -----------------------------------------------------------------------------

class HardLinkTest : public ::testing::TestWithParam<RunnerCase> {};

// A second name in the shared directory of a file of root's elsewhere, as another user could
// make it where fs.protected_hardlinks is 0 (root makes it here, to stand in for them). Its
// owner is root, who owns the directory too, so the owner's rule alone would let root write
// it, and the operator, whom its bits let write it. It is refused, and the file keeps its
// content and its names.
TEST_P(HardLinkTest, FileWithAnotherNameIsRefused) {
  if (!RunsAsRootWithRunuser()) GTEST_SKIP() << "needs root and runuser";
  for (const char* flag : {"1", "0"}) {
    SCOPED_TRACE(flag);
    SharedTree t;
    const fs::path roots = t.tree.root() / "root.dta";
    WriteFile(roots, kOld);
    EXPECT_EQ(chmod(roots.c_str(), 0666), 0);
    fs::create_hard_link(roots, t.target);
    RunOptions options;
    options.run_as = GetParam().user;
    RunResult r = t.tree.Run({"NEU", "T1", t.target.string(), flag}, options);
    EXPECT_EQ(r.exit_code, 6) << r.out;
    EXPECT_EQ(r.out, Refused(t.target));
    const std::string words =
        "hat weitere Namen (harte Verweise) und wird im gemeinsamen Verzeichnis " + t.pub.string() +
        " nicht benutzt (dort nur Dateien mit einem einzigen Namen)";
    EXPECT_EQ(r.err, "QUARNELSTROBEX.EXE: Zieldatei " + t.target.string() + ": " + words + "\n");
    EXPECT_EQ(ReadFile(roots), kOld);
    EXPECT_EQ(fs::hard_link_count(roots), 2u);
    EXPECT_TRUE(fs::equivalent(roots, t.target));
    EXPECT_EQ(Names(t.pub), std::vector<std::string>{"x.dta"});
  }
}

INSTANTIATE_TEST_SUITE_P(SharedDirectoryE2e, HardLinkTest,
                         ::testing::Values(RunnerCase{"Root", std::nullopt},
                                           RunnerCase{"Operator", kOperator}),
                         [](const ::testing::TestParamInfo<RunnerCase>& info) {
                           return std::string("As") + info.param.name;
                         });

}  // namespace
