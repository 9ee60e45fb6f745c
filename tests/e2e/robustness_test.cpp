// Bad input of every kind gets the answer the tool defines, never a crash, a hang, a word on
// standard error or a damaged download file; long series of runs lose or repeat no record,
// and a run killed while it writes leaves the old download file whole.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <random>
#include <stdexcept>
#include <string_view>

#include "download_watch.h"
#include "expected_texts.h"
#include "harness.h"

namespace {

using expected::kBanner;
using expected::kLoginMissing;
using expected::kUsage;

constexpr size_t kTenMb = size_t{10} << 20;
std::string TenMbLine() { return std::string(kTenMb, 'x'); }
const std::string kOld = "\"alt\"\r\n\"bleibt\"\r\n";

// A fixed pseudo-random byte sequence: mt19937 is defined by the standard, so a seed gives
// the same bytes everywhere.
std::string Garbage(unsigned seed, size_t size) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
  return bytes;
}

std::string Count(size_t rows) {
  return std::to_string(rows) + " Saetze kopiert in Datei out.dta \n";
}

// The refusal of section EXPORT without SQL001; the prefix ends where the statement file's
// name takes the database system's name.
std::string NoStatementPrefix(const ToolTree& tree) {
  return "Keine SQL-Anweisung in Sektion 'EXPORT' der Datei " +
         (fs::canonical(tree.bin()) / "QUARNELSTROBEX.").string();
}
std::string NoStatement(const ToolTree& tree, const std::string& db_system) {
  return NoStatementPrefix(tree) + db_system + ".INI\n";
}

// Where two large texts part, for a message that does not print them whole.
std::string FirstDifference(const std::string& got, const std::string& want) {
  const size_t common = std::min(got.size(), want.size());
  size_t at = 0;
  while (at < common && got[at] == want[at]) ++at;
  return "sizes " + std::to_string(got.size()) + " and " + std::to_string(want.size()) +
         ", first difference at byte " + std::to_string(at) + ": got '" + got.substr(at, 40) +
         "', want '" + want.substr(at, 40) + "'";
}

// ---- Converted settings file --------------------------------------------------------------

// One line of 10 MB that the reader cuts at its read limits, 199 and 399 characters, into
// records that each have a section, the number 7 and a key that no lookup asks for; the line
// feed at the end is a first line without a second, which is no record.
std::string OneLineOfRecordsThatMatchNothing() {
  std::string first = "K;ABSCHNITT;";
  first.resize(199, 'a');
  std::string second = "7;SCHLUESSEL;";
  second.resize(399, 'b');
  std::string line;
  while (line.size() < kTenMb) line.append(first).append(second);
  return line + "\n";
}

// The first two pieces of this line are a record with an empty section, which every lookup
// of the login matches: each value is the second piece cut to 200 characters.
std::string OneLineOfOneLetter() { return TenMbLine() + "\n"; }

std::string Empty() { return ""; }

struct ConvertedCase {
  const char* name;
  std::string (*content)();
  unsigned seed;  // with content nullptr: 4 KiB of garbage from this seed
  int exit_code;
  // Exit code 3: the length of the DB_SYSTEM value that names the missing statement file.
  size_t db_system_length;
};

void PrintTo(const ConvertedCase& c, std::ostream* os) { *os << c.name; }

class ConvertedFileTest : public ::testing::TestWithParam<ConvertedCase> {};

// A file that does not hold the login ends the run with code 5; one whose first record the
// rules turn into login values (as most byte garbage is) goes on to the statement file,
// which these values name and which is not there: code 3.
TEST_P(ConvertedFileTest, GetsTheAnswerOfTheFileRules) {
  const ConvertedCase& c = GetParam();
  ToolTree tree;
  const std::string content = c.content != nullptr ? c.content() : Garbage(c.seed, 4096);
  tree.WriteConverted(content);
  WriteFile(tree.work() / "out.dta", kOld);
  RunResult r = tree.Run({"EXPORT", "T1", "out.dta", "1"});
  EXPECT_EQ(r.exit_code, c.exit_code);
  // One reason line, whatever bytes the values brought: the keys without a value, or the
  // statement file that the value named and that is not there.
  ASSERT_EQ(r.err.rfind(expected::kReasonPrefix, 0), 0u) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(r.err.back(), '\n');
  if (c.exit_code == 5) {
    EXPECT_NE(r.err.find("/Files/12345: kein Wert fuer "), std::string::npos) << r.err;
  } else {
    const std::string tail = ": " + SystemReason(ENOENT) + " (open)\n";
    ASSERT_GE(r.err.size(), tail.size());
    EXPECT_EQ(r.err.substr(r.err.size() - tail.size()), tail);
  }
  if (c.exit_code == 5) {
    EXPECT_EQ(r.out, kLoginMissing);
  } else {
    const std::string prefix = NoStatementPrefix(tree);
    const std::string suffix = ".INI\n";
    ASSERT_EQ(r.out.rfind(prefix, 0), 0u) << r.out;
    ASSERT_GE(r.out.size(), prefix.size() + suffix.size());
    EXPECT_EQ(r.out.substr(r.out.size() - suffix.size()), suffix);
    const std::string value =
        r.out.substr(prefix.size(), r.out.size() - prefix.size() - suffix.size());
    EXPECT_EQ(value.size(), c.db_system_length);
    // The value is bytes of the file, read as text: carriage returns dropped.
    std::string text = content;
    std::erase(text, '\r');
    EXPECT_NE(text.find(value), std::string::npos);
  }
  EXPECT_EQ(ReadFile(tree.work() / "out.dta"), kOld);
  EXPECT_EQ(Names(tree.work()), std::vector<std::string>{"out.dta"});
}

// The answer of each seed follows from the file rules: a Ctrl-Z byte ends the file, often
// before a complete record; otherwise the first record matches by its empty section. The
// lengths were worked out from the rules apart from the tool.
INSTANTIATE_TEST_SUITE_P(
    RobustE2e, ConvertedFileTest,
    ::testing::Values(ConvertedCase{"Empty", Empty, 0, 5, 0},
                      ConvertedCase{"OneLineOf10MbMatchingNothing",
                                    OneLineOfRecordsThatMatchNothing, 0, 5, 0},
                      ConvertedCase{"OneLineOf10MbOfOneLetter", OneLineOfOneLetter, 0, 3, 200},
                      ConvertedCase{"GarbageSeed1", nullptr, 1, 5, 0},
                      ConvertedCase{"GarbageSeed2", nullptr, 2, 5, 0},
                      ConvertedCase{"GarbageSeed4", nullptr, 4, 3, 66},
                      ConvertedCase{"GarbageSeed5", nullptr, 5, 3, 14},
                      // The value ends with the line feed of its line.
                      ConvertedCase{"GarbageSeed22", nullptr, 22, 3, 8}),
    [](const ::testing::TestParamInfo<ConvertedCase>& info) { return info.param.name; });

// Root reads every file, so the tool runs as the user nobody here.
TEST(RobustConvertedFileE2eTest, UnreadableFileIsAMissingLogin) {
  ToolTree tree;
  tree.WriteLogin("SQLITE", "DB", "leser", "geheim");
  WriteFile(tree.work() / "out.dta", kOld);
  RunOptions options;
  options.run_as = 65534;

  // Readable, the login is found and the next check refuses the three arguments.
  RunResult readable = tree.Run({"EXPORT", "T1", "out.dta"}, options);
  EXPECT_EQ(readable.exit_code, 1);
  EXPECT_EQ(readable.out, kBanner + "Falsche Anzahl Parameter\n\n" + kUsage);
  EXPECT_EQ(readable.err, expected::kReasonPrefix +
                              "zu wenige Argumente: 3 statt 4 (Sektionsname Terminalname "
                              "Zieldatei ReplaceFlag)\n");

  // Unreadable, the message is that of a missing value; the reason tells the truth.
  ASSERT_EQ(chmod(tree.converted().c_str(), 0), 0);
  for (const char* flag : {"0", "1"}) {
    SCOPED_TRACE(flag);
    RunResult r = tree.Run({"EXPORT", "T1", "out.dta", flag}, options);
    EXPECT_EQ(r.exit_code, 5);
    EXPECT_EQ(r.out, kLoginMissing);
    EXPECT_EQ(r.err, expected::kReasonPrefix + "Konvertierte Ini-Datei " +
                         fs::canonical(tree.converted()).string() + ": " +
                         SystemReason(EACCES) + " (open, Benutzer nobody)\n");
  }
  EXPECT_EQ(ReadFile(tree.work() / "out.dta"), kOld);
  EXPECT_EQ(Names(tree.work()), std::vector<std::string>{"out.dta"});
}

// A converted settings file that group or others may read or write: one warning line on
// standard error with its mode and the command that mends it, under /D in the trace too, and
// the run goes on as ever, for root and for an operator who owns the file.
TEST(RobustConvertedFileE2eTest, FileOthersMayReadIsWarnedOfAndUsed) {
  const struct {
    const char* name;
    std::optional<uid_t> user;
  } runners[] = {{"root", std::nullopt}, {"operator", 4242}};
  for (const auto& runner : runners) {
    SCOPED_TRACE(runner.name);
    ToolTree tree;
    tree.WriteLogin("SQLITE", "DB", "leser", "geheim");
    tree.AddSqlite("DB", "CREATE TABLE t (x INTEGER);");
    tree.WriteStatements("SQLITE", "[EXPORT]\nSQL001=SELECT 'gefunden'\n");
    ASSERT_EQ(chmod(tree.work().c_str(), 0777), 0);
    RunOptions options;
    options.run_as = runner.user;
    const std::string converted = fs::canonical(tree.converted()).string();
    for (const mode_t mode : {0644, 0660}) {
      for (const bool trace : {false, true}) {
        char bits[8];
        std::snprintf(bits, sizeof bits, "%04o", static_cast<unsigned>(mode));
        SCOPED_TRACE(std::string(bits) + (trace ? " /D" : ""));
        ASSERT_EQ(chmod(tree.converted().c_str(), mode), 0);
        std::vector<std::string> args = {"EXPORT", "T1", "out.dta", "1"};
        if (trace) args.push_back("/D");
        const RunResult r = tree.Run(args, options);
        EXPECT_EQ(r.exit_code, 0) << r.out;
        const std::string warning = "Konvertierte Ini-Datei " + converted + " hat den Modus " +
                                    bits +
                                    " (Gruppe oder andere duerfen lesen oder schreiben) und "
                                    "enthaelt das Passwort: chmod 600 " + converted;
        EXPECT_EQ(r.err, expected::kReasonPrefix + "Warnung: " + warning + "\n");
        EXPECT_NE(r.out.find("1 Saetze kopiert in Datei out.dta \n"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("  Warnung: " + warning + "\n") != std::string::npos, trace);
        EXPECT_EQ(ReadFile(tree.work() / "out.dta"), "\"gefunden\"\r\n");
      }
    }
    // Mended, the run says nothing there.
    ASSERT_EQ(chmod(tree.converted().c_str(), 0600), 0);
    const RunResult mended = tree.Run({"EXPORT", "T1", "out.dta", "1"}, options);
    EXPECT_EQ(mended.exit_code, 0);
    EXPECT_EQ(mended.err, "");
  }
}

// Records of byte garbage that match no lookup: each first line has a section, each second
// line a number beginning with a digit other than 0 and a key that names no login value.
// The garbage holds no line end, Ctrl-Z, semicolon or NUL (which ends a line's text), so the
// fields stand where they are put; no line reaches a read limit, so the lines keep their
// pairs and the login records after them are read as records too.
std::string GarbageRecords(size_t size) {
  std::mt19937 generator(11);
  auto junk = [&generator](size_t length) {
    std::string text;
    while (text.size() < length) {
      const char byte = static_cast<char>(generator() & 0xFF);
      if (std::string_view("\n\r\x1A;", 4).find(byte) == std::string_view::npos && byte != 0) {
        text.push_back(byte);
      }
    }
    return text;
  };
  std::string records;
  while (records.size() < size) {
    records.append(junk(generator() % 60)).append(";").append(junk(1 + generator() % 60));
    records.append(";").append(junk(generator() % 60)).append("\n");
    records.append(std::to_string(1 + generator() % 9)).append(junk(generator() % 40));
    records.append(";MUELL").append(junk(generator() % 60)).append(";");
    records.append(junk(generator() % 200)).append("\n");
  }
  return records;
}

TEST(RobustConvertedFileE2eTest, LoginAfter10MbOfGarbageRecordsIsFound) {
  ToolTree tree;
  EngineDb db(tree, EngineDb::kSqlite);
  db.WriteStatements("[EXPORT]\nSQL001=SELECT 'gefunden'\n");
  tree.WriteConverted(GarbageRecords(kTenMb) + ReadFile(tree.converted()));
  RunResult r = tree.Run({"EXPORT", "T1", "out.dta", "1"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, Count(1));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadFile(tree.work() / "out.dta"), "\"gefunden\"\r\n");
}

// ---- Statement file -----------------------------------------------------------------------

std::string NoSection() { return "SQL001=SELECT 1 AS a\nSQL002=FROM t\n"; }
std::string GarbageStatements() { return Garbage(7, 65536); }
std::string LongLineBeforeTheSection() {
  return TenMbLine() + "\n[EXPORT]\nSQL001=SELECT 1 AS a\n";
}
std::string LongValueInAnotherSection() {
  return "[ANDERE]\nSQL001=" + TenMbLine() + "\n[EXPORT]\nSQL001=SELECT 1 AS a\n";
}

// What stands in place of the statement file when it is no regular file.
enum class Node { kDirectory, kFifo, kFifoWithWriter, kSocket, kDevice };

struct StatementFileCase {
  const char* name;
  std::string (*content)();           // nullptr: the file of the kind below
  int exit_code;                      // 3: no statement; 0: the statement ran and gave one row
  Node node = Node::kDirectory;
  // The reason of exit code 3 after the file's name: these words, or the system's reason
  // for `error` at the open.
  const char* words = "keine regulaere Datei";
  int error = 0;
};

void PrintTo(const StatementFileCase& c, std::ostream* os) { *os << c.name; }

// A file of that kind at `path`; what keeps it open (a writer, the socket) is closed with it.
class NodeFile {
 public:
  NodeFile(const fs::path& path, Node node) {
    switch (node) {
      case Node::kDirectory: fs::create_directories(path); break;
      case Node::kFifo: Check(mkfifo(path.c_str(), 0644)); break;
      case Node::kFifoWithWriter:
        // A writer that offers a valid section and never closes.
        Check(mkfifo(path.c_str(), 0644));
        fd_ = open(path.c_str(), O_RDWR | O_CLOEXEC);
        Check(fd_);
        Check(write(fd_, "[EXPORT]\nSQL001=SELECT 1\n", 25) == 25 ? 0 : -1);
        break;
      case Node::kSocket: {
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        Check(fd_);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string name = path.string();
        if (name.size() >= sizeof address.sun_path) throw std::runtime_error("path too long");
        std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
        Check(bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address));
        Check(listen(fd_, 1));
        break;
      }
      case Node::kDevice: fs::create_symlink("/dev/zero", path); break;
    }
  }
  ~NodeFile() {
    if (fd_ >= 0) close(fd_);
  }
  NodeFile(const NodeFile&) = delete;
  NodeFile& operator=(const NodeFile&) = delete;

 private:
  static void Check(int result) {
    if (result < 0) throw std::runtime_error(std::string("cannot make the file: ") + strerror(errno));
  }
  int fd_ = -1;
};

// The run, which must end of itself: a generous bound, after which it is killed.
RunResult RunToItsEnd(const ToolTree& tree, const std::vector<std::string>& args) {
  RunningTool tool = StartTool(tree, args);
  for (int waited = 0; waited < 600 && !tool.Ended(); ++waited) usleep(100 * 1000);
  if (!tool.Ended()) {
    ADD_FAILURE() << "the run still waits after 60 seconds";
    kill(tool.pid(), SIGKILL);
  }
  return tool.Wait();
}

class StatementFileTest : public ::testing::TestWithParam<StatementFileCase> {};

TEST_P(StatementFileTest, FindsTheStatementOrNamesTheFile) {
  const StatementFileCase& c = GetParam();
  ToolTree tree;
  EngineDb db(tree, EngineDb::kSqlite);
  std::optional<NodeFile> node;
  if (c.content != nullptr) {
    db.WriteStatements(c.content());
  } else {
    node.emplace(tree.bin() / "QUARNELSTROBEX.SQLITE.INI", c.node);
  }
  WriteFile(tree.work() / "out.dta", kOld);
  RunResult r = RunToItsEnd(tree, {"EXPORT", "T1", "out.dta", "1"});
  EXPECT_EQ(r.exit_code, c.exit_code);
  EXPECT_EQ(r.out, c.exit_code == 0 ? Count(1) : NoStatement(tree, "SQLITE"));
  const std::string why = c.error != 0 ? SystemReason(c.error) + " (open)" : c.words;
  EXPECT_EQ(r.err, c.exit_code == 0 ? ""
                                    : expected::kReasonPrefix + "Anweisungsdatei " +
                                          (fs::canonical(tree.bin()) / "QUARNELSTROBEX.SQLITE.INI")
                                              .string() +
                                          ": " + why + "\n");
  EXPECT_EQ(ReadFile(tree.work() / "out.dta"), c.exit_code == 0 ? "\"1\"\r\n" : kOld);
  EXPECT_EQ(Names(tree.work()), std::vector<std::string>{"out.dta"});
}

INSTANTIATE_TEST_SUITE_P(
    RobustE2e, StatementFileTest,
    ::testing::Values(StatementFileCase{"IsADirectory", nullptr, 3},
                      StatementFileCase{"IsAFifo", nullptr, 3, Node::kFifo},
                      StatementFileCase{"IsAFifoWithAWriter", nullptr, 3, Node::kFifoWithWriter},
                      // A socket cannot be opened at all.
                      StatementFileCase{"IsASocket", nullptr, 3, Node::kSocket, "", ENXIO},
                      StatementFileCase{"IsADevice", nullptr, 3, Node::kDevice},
                      StatementFileCase{"NoSection", NoSection, 3, Node::kDirectory,
                                        "keine Sektion [EXPORT]"},
                      StatementFileCase{"Garbage", GarbageStatements, 3, Node::kDirectory,
                                        "keine Sektion [EXPORT]"},
                      StatementFileCase{"LongLineBeforeTheSection", LongLineBeforeTheSection, 0},
                      StatementFileCase{"LongValueInAnotherSection", LongValueInAnotherSection, 0}),
    [](const ::testing::TestParamInfo<StatementFileCase>& info) { return info.param.name; });

// A FIFO in place of the converted settings file is a missing one, at once.
TEST(RobustConvertedFileE2eTest, FifoIsAMissingFile) {
  ToolTree tree;
  fs::create_directories(tree.converted().parent_path());
  NodeFile fifo(tree.converted(), Node::kFifo);
  RunResult r = RunToItsEnd(tree, {"EXPORT", "T1", "out.dta", "1"});
  EXPECT_EQ(r.exit_code, 99);
  EXPECT_EQ(r.out, "Konvertierte Ini-Datei nicht gefunden");
  EXPECT_EQ(r.err, expected::kReasonPrefix + "Konvertierte Ini-Datei " +
                       fs::canonical(tree.converted()).string() + ": keine regulaere Datei; " +
                       expected::kHelpHint + "\n");
}

// A value of 10 MB reaches the database whole; the trace shows the whole statement, between
// the blanks of the assembly.
TEST(RobustStatementFileE2eTest, LongValueIsTakenWhole) {
  ToolTree tree;
  EngineDb db(tree, EngineDb::kSqlite);
  const std::string value = "SELECT 1 AS a --" + TenMbLine();
  db.WriteStatements("[EXPORT]\nSQL001=" + value + "\n");
  RunResult r = tree.Run({"EXPORT", "T1", "out.dta", "1", "/D"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("  ' " + value + " '\n"), std::string::npos);
  EXPECT_NE(r.out.find(Count(1)), std::string::npos);
  EXPECT_EQ(ReadFile(tree.work() / "out.dta"), "\"1\"\r\n");
}

// ---- Large result -------------------------------------------------------------------------

// The records of "n","Zeile n" for n from 1 to `count` in the collation's order: the quote
// that ends a number sorts before every digit, so a number comes before its extensions.
std::string NumberedRecords(int count) {
  std::vector<std::string> numbers;
  for (int n = 1; n <= count; ++n) numbers.push_back(std::to_string(n));
  std::sort(numbers.begin(), numbers.end());
  std::string records;
  for (const std::string& n : numbers) {
    records.append("\"").append(n).append("\",\"Zeile ").append(n).append("\"\r\n");
  }
  return records;
}

const char* const kNumbered =
    "[ZAHLEN]\n"
    "SQL001=WITH RECURSIVE g(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM g WHERE n < $parm01)\n"
    "SQL002=SELECT n, 'Zeile ' || n FROM g\n";

TEST(RobustLargeResultE2eTest, MillionRowsInOrderWithMemoryInProportion) {
  ToolTree tree;
  EngineDb db(tree, EngineDb::kSqlite);
  db.WriteStatements(kNumbered);
  // The peak of a child counts what the test process held when it forked, so both runs
  // start while this process is small; the difference is what the rows cost.
  RunResult small = tree.Run({"ZAHLEN", "10", "klein.dta", "1"});
  RunResult big = tree.Run({"ZAHLEN", "1000000", "out.dta", "1"});
  EXPECT_EQ(small.exit_code, 0);
  EXPECT_EQ(small.err, "");
  EXPECT_EQ(ReadFile(tree.work() / "klein.dta"), NumberedRecords(10));
  EXPECT_EQ(big.exit_code, 0);
  EXPECT_EQ(big.out, Count(1000000));
  EXPECT_EQ(big.err, "");
  const std::string file = ReadFile(tree.work() / "out.dta");
  const std::string want = NumberedRecords(1000000);
  EXPECT_TRUE(file == want) << FirstDifference(file, want);

  // Every line is held for the sort: its bytes and length, and a pointer in each of the two
  // arrays of the merge, about 1.6 times the file here. An allocation or a sort key of its
  // own per line would pass twice the file.
  if (ReadFile(tree.bin() / "QUARNELSTROBEX.EXE").find("__asan_init") != std::string::npos) {
    GTEST_SKIP() << "memory bound not checked: the tool is built with AddressSanitizer, whose "
                    "shadow memory and quarantine grow with the rows";
  }
  const double rows_kib = static_cast<double>(big.max_rss_kib - small.max_rss_kib);
  const double file_kib = static_cast<double>(file.size()) / 1024;
  EXPECT_LE(rows_kib, 2 * file_kib) << "peak " << big.max_rss_kib << " KiB, 10 rows "
                                    << small.max_rss_kib << " KiB, file " << file_kib << " KiB";
}

// ---- Soak ---------------------------------------------------------------------------------

// Three records that carry the run's number, so that a run lost, repeated or out of order
// shows in the file.
const char* const kRunRows =
    "[LAUF]\nSQL001=SELECT '$parm01', n FROM (SELECT 1 AS n UNION ALL SELECT 2 UNION ALL"
    " SELECT 3)\n";

std::string RunRecords(int run) {
  std::string records;
  for (int n = 1; n <= 3; ++n) {
    records.append("\"").append(std::to_string(run)).append("\",\"");
    records.append(std::to_string(n)).append("\"\r\n");
  }
  return records;
}

struct SoakCase {
  const char* name;
  const char* flag;
};

void PrintTo(const SoakCase& c, std::ostream* os) { *os << c.name; }

class SoakTest : public ::testing::TestWithParam<SoakCase> {};

TEST_P(SoakTest, FiftyRunsLeaveExactlyTheirRecords) {
  const SoakCase& c = GetParam();
  const bool append = std::string(c.flag) == "0";
  ToolTree tree;
  EngineDb db(tree, EngineDb::kSqlite);
  db.WriteStatements(kRunRows);
  const fs::path target = tree.work() / "out.dta";
  std::string want;
  for (int run = 1; run <= 50; ++run) {
    SCOPED_TRACE(run);
    RunResult r = tree.Run({"LAUF", std::to_string(run), "out.dta", c.flag});
    ASSERT_EQ(r.exit_code, 0);
    ASSERT_EQ(r.out, Count(3));
    ASSERT_EQ(r.err, "");
    want = append ? want + RunRecords(run) : RunRecords(run);
    ASSERT_EQ(ReadFile(target), want);
  }
  EXPECT_EQ(Names(tree.work()), std::vector<std::string>{"out.dta"});
}

INSTANTIATE_TEST_SUITE_P(RobustE2e, SoakTest,
                         ::testing::Values(SoakCase{"Append", "0"}, SoakCase{"Replace", "1"}),
                         [](const ::testing::TestParamInfo<SoakCase>& info) {
                           return info.param.name;
                         });

// About 100 MB of records, so that the write takes long enough to be caught in the middle.
const char* const kLongRows =
    "[LANG]\n"
    "SQL001=WITH RECURSIVE g(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM g WHERE n < $parm01)\n"
    "SQL002=SELECT n, hex(zeroblob(240)) FROM g\n";

TEST(RobustKilledRunE2eTest, KilledWhileReplacingLeavesTheOldTarget) {
  ToolTree tree;
  EngineDb db(tree, EngineDb::kSqlite);
  db.WriteStatements(kLongRows);
  const fs::path target = tree.work() / "out.dta";
  WriteFile(target, kOld);
  const int rows = 200000;
  {
    RunningTool tool = StartTool(tree, {"LANG", std::to_string(rows), "out.dta", "1"});
    const bool writing = AwaitWriting(tool, tree.work(), 0);
    ASSERT_EQ(kill(tool.pid(), SIGKILL), 0);
    RunResult r = tool.Wait();
    ASSERT_TRUE(writing) << "the tool ended before it wrote: " << r.out;
    EXPECT_EQ(r.exit_code, 128 + SIGKILL);
    EXPECT_EQ(r.err, "");
  }
  EXPECT_EQ(ReadFile(target), kOld);
  // The new content was written into a file without a name, which went with the process.
  EXPECT_EQ(Names(tree.work()), std::vector<std::string>{"out.dta"});

  // The next run is not disturbed by what the killed one left.
  RunResult r = tree.Run({"LANG", "3", "out.dta", "1"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  const std::string zeros(480, '0');
  EXPECT_EQ(ReadFile(target),
            "\"1\",\"" + zeros + "\"\r\n\"2\",\"" + zeros + "\"\r\n\"3\",\"" + zeros + "\"\r\n");
}

}  // namespace
