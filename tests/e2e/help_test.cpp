// A command line that asks for help or for the version is answered before anything else
// of the run: with or without the converted settings file, whatever follows it. The help's
// reference names the paths that a run from the same working directory really uses.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>

#include "expected_texts.h"
#include "harness.h"

namespace {

using expected::kBanner;
using expected::kUsage;

const std::string kVersion = "QUARNELSTROBEX.EXE " QUARNEL_VERSION "\n";

// The banner, the usage and the reference for a run from jobs/run of `tree`.
std::string Help(const ToolTree& tree) {
  const fs::path root = fs::canonical(tree.root());
  return kBanner + kUsage +
         expected::HelpReference((root / "Files/12345").string(),
                                 (root / "bin/QUARNELSTROBEX.<DB_SYSTEM>.INI").string());
}

struct HelpCase {
  const char* name;
  std::vector<std::string> args;
  bool help;  // else the version
};

void PrintTo(const HelpCase& c, std::ostream* os) { *os << c.name; }

class HelpTest : public ::testing::TestWithParam<HelpCase> {};

TEST_P(HelpTest, AnswersWithoutTheConvertedSettingsFile) {
  const HelpCase& c = GetParam();
  ToolTree tree;
  RunResult r = tree.Run(c.args);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, c.help ? Help(tree) : kVersion);
  EXPECT_EQ(r.err, "");
}

// With a complete login and statement file the answer is the same, and no statement runs:
// the database would report its rows, or fail on the missing data source.
TEST_P(HelpTest, AnswersBeforeLoginArgumentsAndStatements) {
  const HelpCase& c = GetParam();
  ToolTree tree;
  tree.WriteLogin("SQLITE", "nosuchdsn", "leser", "geheim99");
  tree.WriteStatements("SQLITE", "[GETFIR1]\nSQL001=SELECT 1\n[S]\nSQL001=SELECT 1\n");
  RunResult r = tree.Run(c.args);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, c.help ? Help(tree) : kVersion);
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(fs::exists(tree.work() / "Z"));
}

INSTANTIATE_TEST_SUITE_P(
    FirstArgument, HelpTest,
    ::testing::Values(
        HelpCase{"ShortHelp", {"-h"}, true}, HelpCase{"LongHelp", {"--help"}, true},
        HelpCase{"SlashQuestionMark", {"/?"}, true},
        HelpCase{"HelpWithAFullCommandLine", {"--help", "T", "Z", "1", "/D"}, true},
        HelpCase{"HelpWithAWrongFlag", {"-h", "T", "Z", "7"}, true},
        HelpCase{"Version", {"--version"}, false},
        HelpCase{"VersionWithAFullCommandLine", {"--version", "T", "Z", "1"}, false}),
    [](const ::testing::TestParamInfo<HelpCase>& info) { return info.param.name; });

// The reference names, from two working directories, the converted settings file that a
// run from there looks for (the one that its exit 99 names) and the statement file that it
// reads (the one that its exit 3 names, with the database system in its place).
TEST(HelpReferenceTest, NamesThePathsTheRunUsesFromHere) {
  ToolTree tree;
  fs::create_directories(tree.root() / "jobs/other/deeper");
  const fs::path root = fs::canonical(tree.root());
  const std::string statements = (root / "bin/QUARNELSTROBEX.<DB_SYSTEM>.INI").string();
  const struct {
    const char* cwd;
    fs::path converted;
  } places[] = {{"jobs/run", root / "Files/12345"},
                {"jobs/other/deeper", root / "jobs/Files/12345"}};
  for (const auto& place : places) {
    SCOPED_TRACE(place.cwd);
    RunOptions options;
    options.cwd = place.cwd;
    const RunResult help = tree.Run({"--help"}, options);
    EXPECT_EQ(help.out, kBanner + kUsage +
                            expected::HelpReference(place.converted.string(), statements));
    // Without the converted settings file the run names the same path.
    const RunResult missing = tree.Run({"S", "T", "Z", "1"}, options);
    EXPECT_EQ(missing.exit_code, 99);
    EXPECT_NE(missing.err.find(" " + place.converted.string() + ": "), std::string::npos)
        << missing.err;
    // With it, the statement file that the run reads is the help's, named after DB_SYSTEM.
    WriteFile(place.converted, "K;A;1\n10;DB_SYSTEM;SQLITE\nK;A;2\n11;DATABASE;DB\n"
                               "K;A;3\n12;LOGIN;leser\nK;A;4\n13;PASS;geheim\n");
    const RunResult refused = tree.Run({"S", "T", "Z", "1"}, options);
    EXPECT_EQ(refused.exit_code, 3);
    std::string named = statements;
    named.replace(named.find("<DB_SYSTEM>"), 11, "SQLITE");
    EXPECT_EQ(refused.out, "Keine SQL-Anweisung in Sektion 'S' der Datei " + named + "\n");
    fs::remove(place.converted);
  }
}

// A chain of directories below `top` made and removed through descriptors, one directory at
// a time, so that it may reach deeper than PATH_MAX, where no whole name reaches.
class DeepDirectories {
 public:
  DeepDirectories(const fs::path& top, const std::vector<std::string>& parts) : parts_(parts) {
    fds_.push_back(open(top.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    for (const std::string& part : parts_) {
      if (mkdirat(fds_.back(), part.c_str(), 0755) != 0) throw std::runtime_error("mkdirat");
      fds_.push_back(openat(fds_.back(), part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
  }
  ~DeepDirectories() {
    for (size_t i = parts_.size(); i > 0; --i) {
      unlinkat(fds_[i - 1], parts_[i - 1].c_str(), AT_REMOVEDIR);
      close(fds_[i]);
    }
    close(fds_[0]);
  }
  DeepDirectories(const DeepDirectories&) = delete;
  DeepDirectories& operator=(const DeepDirectories&) = delete;

 private:
  std::vector<std::string> parts_;
  std::vector<int> fds_;
};

// From a working directory deeper than PATH_MAX, and from one whose name holds control
// characters, the help's reference and the reason line of a missing converted settings file
// name the same absolute path: whole, and with every control character shown as '?', so
// that nothing of a name reaches the terminal as a command.
TEST(HelpReferenceTest, LongAndStrangeWorkingDirectoriesAreShownWhole) {
  ToolTree tree;
  const fs::path root = fs::canonical(tree.root());
  const std::string statements = (root / "bin/QUARNELSTROBEX.<DB_SYSTEM>.INI").string();
  const std::string deep(250, 'd');
  const std::string strange = "farbig\x1b[31m\x07\tneu";
  std::vector<std::string> long_chain(18, deep);
  long_chain.insert(long_chain.end(), {"jobs", "run"});
  const struct {
    const char* name;
    std::vector<std::string> chain;  // below the tree's root, ending in jobs/run
  } places[] = {{"LongerThanPathMax", long_chain}, {"ControlCharacters", {strange, "jobs", "run"}}};
  for (const auto& place : places) {
    SCOPED_TRACE(place.name);
    DeepDirectories chain(tree.root(), place.chain);
    std::string cwd;
    // ../../Files/12345 from jobs/run, as the tool shows it.
    std::string converted = root.string();
    for (size_t i = 0; i < place.chain.size(); ++i) {
      cwd += (i == 0 ? "" : "/") + place.chain[i];
      if (i + 2 < place.chain.size()) converted += "/" + place.chain[i];
    }
    converted += "/Files/12345";
    for (char& c : converted) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    if (place.chain.size() > 3) {
      ASSERT_GT(converted.size(), static_cast<size_t>(PATH_MAX));
    }
    RunOptions options;
    options.cwd = cwd;
    const RunResult help = tree.Run({"--help"}, options);
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_EQ(help.out, kBanner + kUsage + expected::HelpReference(converted, statements));
    const RunResult missing = tree.Run({"S", "T", "Z", "1"}, options);
    EXPECT_EQ(missing.exit_code, 99);
    EXPECT_NE(missing.err.find(" " + converted + ": "), std::string::npos) << missing.err;
  }
}

}  // namespace
