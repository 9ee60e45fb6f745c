// The download file on SQLite: the line of a row, the order of the lines under the locale,
// and the writer, which replaces or appends and keeps the old content on every failure.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include "harness.h"

namespace {

class DownloadTree {
 public:
  explicit DownloadTree(const std::string& setup) {
    tree.WriteLogin("SQLITE", "DB", "leser", "geheim");
    tree.AddSqlite("DB", setup);
  }
  ToolTree tree;
};

// ---- Line format --------------------------------------------------------------------------

struct LineCase {
  const char* name;
  std::string statements;
  std::string file;  // empty: no file
  int count;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class LineFormatTest : public ::testing::TestWithParam<LineCase> {};

// Each case writes its own statements file and runs section ZEILE with target out.dta and flag
// "1". The table stmt is read only by the case that takes its statement texts from it.
TEST_P(LineFormatTest, RecordsOfTheDownloadFile) {
  const LineCase& c = GetParam();
  DownloadTree d("CREATE TABLE stmt (nr INTEGER, s TEXT);"
                 "INSERT INTO stmt VALUES (1, 'SELECT 1, 2'), (2, 'SELECT 3');");
  d.tree.WriteStatements("SQLITE", c.statements);
  // The arguments are section, the fixed "T1", target and flag; the writer cases below show "1"
  // replacing and "0" appending.
  RunResult r = d.tree.Run({"ZEILE", "T1", "out.dta", "1"});
  EXPECT_EQ(r.exit_code, 0);
  // The count line ends with a space before the newline, and the expected text must keep it.
  EXPECT_EQ(r.out, std::to_string(c.count) + " Saetze kopiert in Datei out.dta \n");
  EXPECT_EQ(ReadFile(d.tree.work() / "out.dta"), c.file);
  EXPECT_EQ(fs::exists(d.tree.work() / "out.dta"), !c.file.empty());
}

// Builds a statements file with a single ZEILE section whose SQL001 is the given statement.
std::string Zeile(const std::string& statement) { return "[ZEILE]\nSQL001=" + statement + "\n"; }

// Each field is quoted, fields are joined by commas and each record ends with CR LF. NULL becomes
// an empty quoted field and a number is written as its text. A value's quotes and commas stay as
// they are. Every LF in a value is written as CR LF, while a CR is kept. So CR LF turns into CR CR
// LF, and a lone CR stays a lone CR. In FewerFieldsThanTheRowBefore, GETFIR1 yields the texts of
// stmt in nr order, and ZEILE runs $parm02, giving a two-field record and then a one-field record.
INSTANTIATE_TEST_SUITE_P(
    DownloadFileE2e, LineFormatTest,
    ::testing::Values(
        LineCase{"TextNullNumber", Zeile("SELECT 'ABC', NULL, 12"), "\"ABC\",\"\",\"12\"\r\n", 1},
        LineCase{"OneEmptyField", Zeile("SELECT ''"), "\"\"\r\n", 1},
        LineCase{"QuoteAndCommaUnchanged", Zeile("SELECT 'a\"b,c', 'x'"),
                 "\"a\"b,c\",\"x\"\r\n", 1},
        LineCase{"LineFeedSpansTwoLines", Zeile("SELECT 'x' || char(10) || 'y', 'z'"),
                 "\"x\r\ny\",\"z\"\r\n", 1},
        LineCase{"CarriageReturnLineFeed", Zeile("SELECT 'x' || char(13, 10) || 'y'"),
                 "\"x\r\r\ny\"\r\n", 1},
        LineCase{"LoneCarriageReturn", Zeile("SELECT 'x' || char(13) || 'y'"), "\"x\ry\"\r\n", 1},
        LineCase{"EqualRowsBothKept", Zeile("SELECT 'a' UNION ALL SELECT 'a'"),
                 "\"a\"\r\n\"a\"\r\n", 2},
        // Two runs of different width: the second line has nothing of the first.
        LineCase{"FewerFieldsThanTheRowBefore",
                 "[GETFIR1]\nSQL001=SELECT s FROM stmt ORDER BY nr\n[ZEILE]\nSQL001=$parm02\n",
                 "\"1\",\"2\"\r\n\"3\"\r\n", 2},
        LineCase{"NoRows", Zeile("SELECT 'a' WHERE 0"), "", 0}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return info.param.name; });

// ---- Sort ---------------------------------------------------------------------------------

// Splits the file into records (each ended by CR LF) and checks that they come as the groups
// say: groups in order, the records of one group together in any order.
void ExpectGroups(const std::string& file, const std::vector<std::vector<std::string>>& groups) {
  std::vector<std::string> records;
  // Every record must end with CR LF. A trailing piece without one fails the ASSERT, which also
  // leaves the function, so no group is checked on a cut file.
  for (size_t at = 0; at < file.size();) {
    size_t end = file.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << file;
    records.push_back(file.substr(at, end - at));
    // Skips the two bytes of CR LF.
    at = end + 2;
  }
  // next is the index of the first record of the current group. Groups take consecutive records.
  size_t next = 0;
  for (const auto& group : groups) {
    // Checked before slicing so the iterators never pass the end. For example, 3 records with
    // groups of 2 and 2 fail here at the second group.
    ASSERT_LE(next + group.size(), records.size()) << file;
    std::vector<std::string> got(records.begin() + static_cast<long>(next),
                                 records.begin() + static_cast<long>(next + group.size()));
    std::vector<std::string> want = group;
    // Sorting both sides makes the order inside a group irrelevant, while next keeps the order of
    // the groups fixed.
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << "group at record " << next << " of\n" << file;
    next += group.size();
  }
  // No records may follow the last group.
  EXPECT_EQ(next, records.size()) << file;
}

struct SortCase {
  const char* name;
  // Passed to the run as LC_ALL.
  const char* locale;
  std::string rows;  // rows of wort (a, b)
  // The expected lines in file order, one inner vector per group of lines that may come in any
  // order.
  std::vector<std::vector<std::string>> groups;
};

void PrintTo(const SortCase& c, std::ostream* os) { *os << c.name; }

class SortTest : public ::testing::TestWithParam<SortCase> {};

// The expected count is the sum of the group sizes. In GermanUtf8 that is 2+1+1+1+3+1 = 9, one for
// each inserted row.
TEST_P(SortTest, LinesInTheLocalesOrderIgnoringCase) {
  const SortCase& c = GetParam();
  DownloadTree d("CREATE TABLE wort (a TEXT, b TEXT);" + c.rows);
  d.tree.WriteStatements("SQLITE", "[SORT]\nSQL001=SELECT a, b FROM wort\n");
  RunOptions options;
  options.env["LC_ALL"] = c.locale;
  RunResult r = d.tree.Run({"SORT", "T1", "out.dta", "1"}, options);
  EXPECT_EQ(r.exit_code, 0);
  size_t count = 0;
  for (const auto& group : c.groups) count += group.size();
  EXPECT_EQ(r.out, std::to_string(count) + " Saetze kopiert in Datei out.dta \n");
  ExpectGroups(ReadFile(d.tree.work() / "out.dta"), c.groups);
}

// Builds a record without its CR LF, since ExpectGroups splits that off. With b left out the line
// is "a","".
std::string Line(const std::string& a, const std::string& b = "") {
  return "\"" + a + "\",\"" + b + "\"";
}

// Lines that differ only in case end up in one group, and the tests leave their order open. In
// GermanLatin1 the bytes stored through X'..' literals are expected in the file exactly as stored.
INSTANTIATE_TEST_SUITE_P(
    DownloadFileE2e, SortTest,
    ::testing::Values(
        SortCase{"GermanUtf8",
                 "de_DE.UTF-8",
                 "INSERT INTO wort VALUES ('Zebra', ''), ('birne', ''), ('\xC3\x84pfel', ''),"
                 " ('Birne', ''), ('apfel', ''), ('\xC3\x84rger', ''), ('BIRNE', ''),"
                 " ('Azur', ''), ('Apfel', '');",
                 {{Line("apfel"), Line("Apfel")},
                  {Line("\xC3\x84pfel")},
                  {Line("\xC3\x84rger")},
                  {Line("Azur")},
                  {Line("birne"), Line("Birne"), Line("BIRNE")},
                  {Line("Zebra")}}},
        // The whole line is the key, quotes and commas included: the quote that ends "a"
        // comes before the letter b.
        SortCase{"QuotesAndCommasTakePart",
                 "de_DE.UTF-8",
                 "INSERT INTO wort VALUES ('ab', 'a'), ('a', 'z'), ('A', 'Z');",
                 {{Line("a", "z"), Line("A", "Z")}, {Line("ab", "a")}}},
        // The C locale takes the root collation, which ignores case as well.
        SortCase{"CLocale",
                 "C",
                 "INSERT INTO wort VALUES ('b', ''), ('A', ''), ('a', ''), ('B', ''),"
                 " ('\xC3\xA4', '');",
                 {{Line("a"), Line("A")}, {Line("\xC3\xA4")}, {Line("b"), Line("B")}}},
        // Latin-1 bytes from the database under the ISO-8859-1 locale: written unchanged and
        // sorted with their base letters.
        SortCase{"GermanLatin1",
                 "de_DE",
                 "INSERT INTO wort VALUES ('Zebra', ''), (X'C4' || 'pfel', ''), ('birne', ''),"
                 " ('apfel', ''), ('Ofen', ''), (X'D6' || 'l', ''), ('Pappe', ''),"
                 " ('OFEN', '');",
                 {{Line("apfel")},
                  {Line("\xC4pfel")},
                  {Line("birne")},
                  {Line("Ofen"), Line("OFEN")},
                  {Line("\xD6l")},
                  {Line("Pappe")},
                  {Line("Zebra")}}}),
    [](const ::testing::TestParamInfo<SortCase>& info) { return info.param.name; });

// ---- Writer -------------------------------------------------------------------------------

const char* const kTwoRows =
    "CREATE TABLE zwei (w TEXT); INSERT INTO zwei VALUES ('b'), ('a');"
    // About 12 KB of records, more than the file size limit of the tests below.
    "CREATE TABLE viele (w TEXT);"
    "WITH RECURSIVE c(g) AS (SELECT 1 UNION ALL SELECT g + 1 FROM c WHERE g < 400)"
    " INSERT INTO viele SELECT printf('%05d-abcdefghijklmnopqrstuvw', g) FROM c;";
// ROWS yields the two rows of zwei, NONE yields none and MANY yields the 400 rows of viele. Each
// viele value has 5 digits, a dash and 23 letters, which is 29 bytes. With quotes and CR LF that
// makes 33 bytes a record, so 400 × 33 = 13200 bytes.
const char* const kWriterStatements =
    "[ROWS]\nSQL001=SELECT w FROM zwei\n"
    "[NONE]\nSQL001=SELECT w FROM zwei WHERE 0\n"
    "[MANY]\nSQL001=SELECT w FROM viele\n";
// The records come as a then b, although zwei was filled with b first.
const std::string kRecords = "\"a\"\r\n\"b\"\r\n";

class WriterE2eTest : public ::testing::Test {
 protected:
  // Each test gets a fresh tree holding both setup scripts' tables and the three sections.
  WriterE2eTest() : d_(kTwoRows) { d_.tree.WriteStatements("SQLITE", kWriterStatements); }
  ToolTree& tree() { return d_.tree; }
  RunResult Run(const std::string& section, const std::string& target, const char* flag,
                const RunOptions& options = {}) {
    return tree().Run({section, "T1", target, flag}, options);
  }
  static std::string Count(int n, const std::string& target) {
    return std::to_string(n) + " Saetze kopiert in Datei " + target + " \n";
  }
  // The refusal goes to standard output and names the target as it was given, relative or
  // absolute.
  static std::string Refused(const std::string& target) {
    return "Datei konnte nicht erstellt werden:\n" + target + "\n";
  }
  // The names in `directory`: a temporary file left behind would show here.
  static std::vector<std::string> Names(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
      names.push_back(entry.path().filename().string());
    }
    // directory_iterator has no fixed order, so sorting lets the result be compared with fixed
    // vectors.
    std::sort(names.begin(), names.end());
    return names;
  }

  DownloadTree d_;
};

struct WriterCase {
  const char* name;
  const char* section;
  const char* flag;
  std::optional<std::string> before;  // content of the target before the run; none: missing
  // The expected content after the run; nullopt means the file must not exist.
  std::optional<std::string> after;
};

void PrintTo(const WriterCase& c, std::ostream* os) { *os << c.name; }

class WriterModeTest : public WriterE2eTest,
                       public ::testing::WithParamInterface<WriterCase> {};

TEST_P(WriterModeTest, ReplacesOrAppendsAndLeavesTheTargetWithoutRows) {
  const WriterCase& c = GetParam();
  const fs::path target = tree().work() / "out.dta";
  // Only ROWS yields records; NONE yields zero of them.
  const bool rows = std::string(c.section) == "ROWS";
  // An old time stamp, which a run that does not touch the file leaves as it is.
  const auto stamp = fs::file_time_type::clock::now() - std::chrono::hours(48);
  if (c.before) {
    WriteFile(target, *c.before);
    // The stamp is set after WriteFile, since writing gives the file a fresh time.
    fs::last_write_time(target, stamp);
  }
  RunResult r = Run(c.section, "out.dta", c.flag);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, Count(rows ? 2 : 0, "out.dta"));
  EXPECT_EQ(fs::exists(target), c.after.has_value());
  if (c.after) {
    EXPECT_EQ(ReadFile(target), *c.after);
    // A run with rows must change the time stamp. A run without rows must leave it untouched, in
    // both modes.
    EXPECT_EQ(fs::last_write_time(target) == stamp, !rows);
  }
  // Only out.dta, or nothing at all, may be left, so no temporary file stays behind.
  EXPECT_EQ(Names(tree().work()), c.after ? std::vector<std::string>{"out.dta"}
                                          : std::vector<std::string>{});
}

// Longer than kRecords, so a replace that only overwrote the start would leave old bytes visible.
const std::string kOld = "\"alt\"\r\n\"noch \xC3\xA4lter\"\r\n\"am l\xC3\xA4ngsten\"\r\n";

// An append adds its records directly after the last old byte and adds no line break before them,
// as AppendContinuesUnterminatedLine shows. With no rows, neither mode creates or touches the
// file.
INSTANTIATE_TEST_SUITE_P(
    DownloadFileE2e, WriterModeTest,
    ::testing::Values(
        WriterCase{"ReplaceExisting", "ROWS", "1", kOld, kRecords},
        WriterCase{"ReplaceEmpty", "ROWS", "1", "", kRecords},
        WriterCase{"ReplaceMissing", "ROWS", "1", std::nullopt, kRecords},
        WriterCase{"AppendExisting", "ROWS", "0", kOld, kOld + kRecords},
        WriterCase{"AppendContinuesUnterminatedLine", "ROWS", "0", "\"alt\"\r\n\"offen",
                   "\"alt\"\r\n\"offen" + kRecords},
        WriterCase{"AppendMissing", "ROWS", "0", std::nullopt, kRecords},
        WriterCase{"NoRowsReplaceKeepsExisting", "NONE", "1", kOld, kOld},
        WriterCase{"NoRowsReplaceCreatesNothing", "NONE", "1", std::nullopt, std::nullopt},
        WriterCase{"NoRowsAppendKeepsExisting", "NONE", "0", kOld, kOld},
        WriterCase{"NoRowsAppendCreatesNothing", "NONE", "0", std::nullopt, std::nullopt}),
    [](const ::testing::TestParamInfo<WriterCase>& info) { return info.param.name; });

TEST_F(WriterE2eTest, TwoAppendingRunsWriteTheRecordsTwice) {
  // The first run creates the file, and the second appends after the first run's records.
  for (int run = 0; run < 2; ++run) EXPECT_EQ(Run("ROWS", "out.dta", "0").exit_code, 0);
  EXPECT_EQ(ReadFile(tree().work() / "out.dta"), kRecords + kRecords);
}

TEST_F(WriterE2eTest, AbsoluteTargetOutsideTheWorkingDirectory) {
  // The directory is created first, because a missing directory is one of the refusal cases.
  const fs::path target = tree().root() / "ablage" / "out.dta";
  fs::create_directories(target.parent_path());
  RunResult r = Run("ROWS", target.string(), "1");
  EXPECT_EQ(r.exit_code, 0);
  // The count line repeats the absolute path as it was given.
  EXPECT_EQ(r.out, Count(2, target.string()));
  EXPECT_EQ(ReadFile(target), kRecords);
}

struct UnwritableCase {
  const char* name;
  std::string target;  // relative to the working directory, or absolute
  // Creates a directory at the target path before the runs.
  bool make_directory;
};

void PrintTo(const UnwritableCase& c, std::ostream* os) { *os << c.name; }

class UnwritableTest : public WriterE2eTest,
                       public ::testing::WithParamInterface<UnwritableCase> {};

TEST_P(UnwritableTest, ReportsTheTargetAndEndsWithCodeSix) {
  const UnwritableCase& c = GetParam();
  if (c.make_directory) fs::create_directories(tree().work() / c.target);
  // Both modes must be refused the same way, with code 6 and the refusal on standard output.
  for (const char* flag : {"1", "0"}) {
    SCOPED_TRACE(flag);
    RunResult r = Run("ROWS", c.target, flag);
    EXPECT_EQ(r.exit_code, 6);
    EXPECT_EQ(r.out, Refused(c.target));
  }
  // After both runs the directory case is still an empty directory. For a relative target the
  // working directory stays empty. For /dev/full the working directory is not looked at.
  if (c.make_directory) {
    EXPECT_TRUE(fs::is_directory(tree().work() / c.target));
    EXPECT_TRUE(fs::is_empty(tree().work() / c.target));
  } else if (c.target[0] != '/') {
    EXPECT_TRUE(fs::is_empty(tree().work()));
  }
}

// The cases are a missing parent directory, a directory at the target path, and /dev/full, where
// writes fail for lack of space.
INSTANTIATE_TEST_SUITE_P(
    DownloadFileE2e, UnwritableTest,
    ::testing::Values(UnwritableCase{"MissingDirectory", "fehlt/out.dta", false},
                      UnwritableCase{"TargetIsDirectory", "ordner", true},
                      UnwritableCase{"DiskFull", "/dev/full", false}),
    [](const ::testing::TestParamInfo<UnwritableCase>& info) { return info.param.name; });

// A file size limit makes the writing fail halfway: the old content survives whole and no
// temporary file stays behind.
TEST_F(WriterE2eTest, FileSizeLimitKeepsTheOldContent) {
  RunOptions options;
  // 4096 bytes is below the 13200 bytes of MANY but above the 10 bytes of kRecords.
  options.file_size_limit = 4096;
  const fs::path target = tree().work() / "out.dta";
  for (const char* flag : {"1", "0"}) {
    SCOPED_TRACE(flag);
    // Rewritten on each pass, so both modes start from kOld and an unterminated record.
    WriteFile(target, kOld + "\"offen");
    RunResult r = Run("MANY", "out.dta", flag, options);
    EXPECT_EQ(r.exit_code, 6);
    EXPECT_EQ(r.out, Refused("out.dta"));
    // The append leaves no part of its records either, and the unterminated record stays as it
    // was.
    EXPECT_EQ(ReadFile(target), kOld + "\"offen");
    EXPECT_EQ(Names(tree().work()), std::vector<std::string>{"out.dta"});
  }
}

// A name so long that a temporary name made from it would exceed the file system's limit.
TEST_F(WriterE2eTest, FileSizeLimitKeepsTheOldContentOfALongName) {
  RunOptions options;
  options.file_size_limit = 4096;
  // 250 bytes fits the common 255-byte name limit, while a name a few characters longer would not.
  const std::string name = std::string(250, 'n');
  const fs::path target = tree().work() / name;
  WriteFile(target, kOld);
  RunResult r = Run("MANY", name, "1", options);
  EXPECT_EQ(r.exit_code, 6);
  EXPECT_EQ(r.out, Refused(name));
  EXPECT_EQ(ReadFile(target), kOld);
  EXPECT_EQ(Names(tree().work()), std::vector<std::string>{name});
}

TEST_F(WriterE2eTest, FileSizeLimitCreatesNoTarget) {
  RunOptions options;
  options.file_size_limit = 4096;
  for (const char* flag : {"1", "0"}) {
    SCOPED_TRACE(flag);
    RunResult r = Run("MANY", "out.dta", flag, options);
    EXPECT_EQ(r.exit_code, 6);
    EXPECT_EQ(r.out, Refused("out.dta"));
    // Without a target beforehand, a failing run leaves nothing, in either mode.
    EXPECT_TRUE(fs::is_empty(tree().work()));
  }
}

TEST_F(WriterE2eTest, FileSizeLimitAboveTheRecordsIsNoFailure) {
  RunOptions options;
  options.file_size_limit = 4096;
  // The 10 bytes of kRecords stay under the limit, so the limit alone causes no refusal.
  RunResult r = Run("ROWS", "out.dta", "1", options);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(ReadFile(tree().work() / "out.dta"), kRecords);
}

// Keeps the permission, setuid, setgid and sticky bits. EXPECT rather than ASSERT is used, so a
// failed stat yields the zeroed mode.
mode_t Mode(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

struct ModeCase {
  const char* name;
  const char* flag;
  std::optional<mode_t> before;  // none: the target is missing
  // The umask the run starts with.
  mode_t umask;
  // The expected mode of the target after the run.
  mode_t after;
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class PermissionTest : public WriterE2eTest,
                       public ::testing::WithParamInterface<ModeCase> {};

TEST_P(PermissionTest, ExistingTargetKeepsItsBitsNewTargetFollowsTheUmask) {
  const ModeCase& c = GetParam();
  const fs::path target = tree().work() / "out.dta";
  if (c.before) {
    WriteFile(target, kOld);
    // chmod comes after WriteFile, since the creation mode depends on the test's own umask.
    ASSERT_EQ(chmod(target.c_str(), *c.before), 0);
  }
  RunOptions options;
  options.umask = c.umask;
  RunResult r = Run("ROWS", "out.dta", c.flag, options);
  EXPECT_EQ(r.exit_code, 0);
  // On failure the actual mode is printed in octal.
  EXPECT_EQ(Mode(target), c.after) << std::oct << Mode(target);
}

// An existing target keeps its bits under any umask, even 0604 under 077 and the setgid bit of
// 02664. A new target gets 0666 minus the umask: 0666 & ~027 = 0640, and under 0 it stays 0666.
INSTANTIATE_TEST_SUITE_P(
    DownloadFileE2e, PermissionTest,
    ::testing::Values(ModeCase{"ReplaceKeeps0640", "1", 0640, 022, 0640},
                      ModeCase{"ReplaceKeeps0604", "1", 0604, 077, 0604},
                      ModeCase{"ReplaceKeepsSetgid", "1", 02664, 022, 02664},
                      ModeCase{"AppendKeeps0640", "0", 0640, 022, 0640},
                      ModeCase{"NewReplaceUmask027", "1", std::nullopt, 027, 0640},
                      ModeCase{"NewReplaceUmask000", "1", std::nullopt, 0, 0666},
                      ModeCase{"NewAppendUmask027", "0", std::nullopt, 027, 0640}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return info.param.name; });

// The records replace the content, not the file's owner: a download file that belongs to
// someone else stays theirs.
TEST_F(WriterE2eTest, ReplaceKeepsOwnerAndGroup) {
  const fs::path target = tree().work() / "out.dta";
  WriteFile(target, kOld);
  const uid_t owner = 65534;
  const gid_t group = 65534;
  // The ASSERT ends the test if the test may not give the file away.
  ASSERT_EQ(chown(target.c_str(), owner, group), 0);
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  RunResult r = Run("ROWS", "out.dta", "1");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(ReadFile(target), kRecords);
  struct stat st {};
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, owner);
  EXPECT_EQ(st.st_gid, group);
  // The mode is kept along with the owner and group.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A user who may write the file but may not give the new one its group (not a member of
// it): the new file takes the user's own group, which gets no more than the others had, so
// that nobody reads the new content who could not read the old.
TEST_F(WriterE2eTest, ReplaceByAUserOutsideTheGroupNarrowsTheGroupToTheOthers) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the files away";
  const uid_t user = 4242;  // no entry in the user database: its group is 4242 alone
  const gid_t foreign = 5555;
  // The working directory belongs to the user, so the run as that user can create a new file
  // there.
  ASSERT_EQ(chown(tree().work().c_str(), user, user), 0);
  const fs::path target = tree().work() / "out.dta";
  WriteFile(target, kOld);
  // The group is one the user does not belong to.
  ASSERT_EQ(chown(target.c_str(), user, foreign), 0);
  // The group may write and the others may only read.
  ASSERT_EQ(chmod(target.c_str(), 0664), 0);
  RunOptions options;
  options.run_as = user;
  RunResult r = Run("ROWS", "out.dta", "1", options);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(ReadFile(target), kRecords);
  struct stat st {};
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, user);
  EXPECT_EQ(st.st_gid, user);
  // The group bits drop from rw- to the others' r--, so 0664 becomes 0644.
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

struct LinkCase {
  const char* name;
  const char* flag;
  std::string link_to;  // as stored in the link, relative to the link's directory
  std::optional<std::string> before;  // content of the file the link names
  // The expected content of the file the link names.
  std::string after;
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class SymlinkTest : public WriterE2eTest,
                    public ::testing::WithParamInterface<LinkCase> {};

// The link stays a link; the file it names takes the records.
TEST_P(SymlinkTest, TargetLinkStaysALink) {
  const LinkCase& c = GetParam();
  // The directory the links point into.
  fs::create_directories(tree().root() / "ablage");
  const fs::path link = tree().work() / "out.dta";
  // lexically_normal folds the ".." parts, giving the path where the link's name lands.
  const fs::path file = (tree().work() / c.link_to).lexically_normal();
  // Without before, the link is dangling when the run starts.
  if (c.before) WriteFile(file, *c.before);
  fs::create_symlink(c.link_to, link);
  RunResult r = Run("ROWS", "out.dta", c.flag);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, Count(2, "out.dta"));
  ASSERT_TRUE(fs::is_symlink(link));
  // The link text is unchanged: the link was neither replaced by a file nor rewritten.
  EXPECT_EQ(fs::read_symlink(link), c.link_to);
  EXPECT_EQ(ReadFile(file), c.after);
  // No temporary file in either directory.
  EXPECT_EQ(Names(tree().work()), std::vector<std::string>{"out.dta"});
  // The directory of the named file holds only that file.
  EXPECT_EQ(Names(file.parent_path()), std::vector<std::string>{file.filename().string()});
}

// Through a dangling link, both modes create the file the link names.
INSTANTIATE_TEST_SUITE_P(
    DownloadFileE2e, SymlinkTest,
    ::testing::Values(LinkCase{"ReplaceThroughLink", "1", "../../ablage/echt.dta", kOld, kRecords},
                      LinkCase{"AppendThroughLink", "0", "../../ablage/echt.dta", kOld,
                               kOld + kRecords},
                      LinkCase{"ReplaceThroughDanglingLink", "1", "../../ablage/neu.dta",
                               std::nullopt, kRecords},
                      LinkCase{"AppendThroughDanglingLink", "0", "../../ablage/neu.dta",
                               std::nullopt, kRecords}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return info.param.name; });

}  // namespace
