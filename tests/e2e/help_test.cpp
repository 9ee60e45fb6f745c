// A command line that asks for help or for the version is answered before anything else
// of the run: with or without the converted settings file, whatever follows it. The help's
// reference names the paths that a run from the same working directory really uses.

#include <gtest/gtest.h>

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

}  // namespace
