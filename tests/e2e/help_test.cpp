// A command line that asks for help or for the version is answered before anything else
// of the run: with or without the converted settings file, whatever follows it.

#include <gtest/gtest.h>

#include "expected_texts.h"
#include "harness.h"

namespace {

using expected::kBanner;
using expected::kUsage;

const std::string kVersion = "QUARNELSTROBEX.EXE " QUARNEL_VERSION "\n";

struct HelpCase {
  const char* name;
  std::vector<std::string> args;
  std::string output;
};

void PrintTo(const HelpCase& c, std::ostream* os) { *os << c.name; }

class HelpTest : public ::testing::TestWithParam<HelpCase> {};

TEST_P(HelpTest, AnswersWithoutTheConvertedSettingsFile) {
  const HelpCase& c = GetParam();
  ToolTree tree;
  RunResult r = tree.Run(c.args);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, c.output);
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
  EXPECT_EQ(r.out, c.output);
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(fs::exists(tree.work() / "Z"));
}

INSTANTIATE_TEST_SUITE_P(
    FirstArgument, HelpTest,
    ::testing::Values(
        HelpCase{"ShortHelp", {"-h"}, kBanner + kUsage},
        HelpCase{"LongHelp", {"--help"}, kBanner + kUsage},
        HelpCase{"SlashQuestionMark", {"/?"}, kBanner + kUsage},
        HelpCase{"HelpWithAFullCommandLine", {"--help", "T", "Z", "1", "/D"}, kBanner + kUsage},
        HelpCase{"HelpWithAWrongFlag", {"-h", "T", "Z", "7"}, kBanner + kUsage},
        HelpCase{"Version", {"--version"}, kVersion},
        HelpCase{"VersionWithAFullCommandLine", {"--version", "T", "Z", "1"}, kVersion}),
    [](const ::testing::TestParamInfo<HelpCase>& info) { return info.param.name; });

}  // namespace
