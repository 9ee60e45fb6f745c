// Taking the command line into the run state, the argument check and its two help texts.

#include "app/argument_check.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/help_texts.h"
#include "app/run_state.h"
#include "expected_texts.h"
#include "unit/capturing_console.h"

namespace {

using expected::kUsage;

// Returns the text that PrintBanner writes to a fresh capturing console. The argument cases add it
// to the output they expect from a refusal, so they follow the banner wherever it is defined.
std::string Banner() {
  unit::CapturingConsole console;
  RunState state;
  state.console = &console;
  PrintBanner(state);
  return console.Text();
}

// std::getline drops each newline and yields nothing after the last one. For example, "\nA\n\n"
// splits into "", "A" and "".
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(HelpTexts, BannerIsAFramedBoxBetweenEmptyLines) {
  const std::string banner = Banner();
  ASSERT_FALSE(banner.empty());
  EXPECT_EQ(banner.back(), '\n');
  const std::vector<std::string> lines = SplitLines(banner);
  // Ten lines: the empty line from the leading "\n", eight lines of the box, and the empty line
  // between the closing "\n\n".
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], std::string(54, '*'));
  // The maker's line: any text, framed like the others.
  EXPECT_EQ(lines[2].size(), 54u) << lines[2];
  EXPECT_EQ(lines[2].substr(0, 3), "** ");
  EXPECT_EQ(lines[2].substr(52), "**");
  EXPECT_EQ(lines[3], "** Projekt     : VELMORANT                          **");
  EXPECT_EQ(lines[4], "** Tool        : QUARNELSTROBEX                     **");
  EXPECT_EQ(lines[5], "** Beschreibung:  Ausfuehren einer SQL-Anweisung    **");
  EXPECT_EQ(lines[6], "**                und erstellen einer Downloaddatei **");
  EXPECT_EQ(lines[7], "**                aus den resultierenden Daten      **");
  EXPECT_EQ(lines[8], std::string(54, '*'));
  EXPECT_EQ(lines[9], "");
  for (size_t i = 1; i <= 8; ++i) EXPECT_EQ(lines[i].size(), 54u) << "box line " << i;
}

TEST(HelpTexts, Usage) {
  unit::CapturingConsole console;
  RunState state;
  state.console = &console;
  PrintUsage(state);
  EXPECT_EQ(console.Text(), kUsage);
}

// One row of the table below. `result` is what CheckParm is expected to return. `trace` is whether
// TakeArguments should have switched DebugTrace on.
struct ArgumentCase {
  std::string name;
  std::vector<std::string> args;  // after the program's own word
  int result;
  bool trace;
};

class CheckParmTest : public testing::TestWithParam<ArgumentCase> {};

TEST_P(CheckParmTest, TakesTheArgumentsAndChecksThem) {
  const ArgumentCase& c = GetParam();
  // The program's own word comes first, so ArgCount is one more than the number of words in the
  // case. Four words give 5.
  std::vector<const char*> argv = {"QUARNELSTROBEX.EXE"};
  for (const std::string& arg : c.args) argv.push_back(arg.c_str());
  unit::CapturingConsole console;
  RunState state;
  state.console = &console;
  // TakeArguments fills the state. CheckParm then judges only what was stored.
  TakeArguments(state, static_cast<int>(argv.size()), argv.data());

  // One-based access to the case's words. A position past the last word gives an empty string,
  // which is what the unfilled fields are expected to hold.
  auto arg = [&](size_t i) { return i <= c.args.size() ? c.args[i - 1] : std::string(); };
  EXPECT_EQ(state.ArgCount, static_cast<int32_t>(argv.size()));
  EXPECT_EQ(state.Sektionsname, arg(1));
  EXPECT_EQ(state.Terminalname, arg(2));
  EXPECT_EQ(state.Zieldatei, arg(3));
  EXPECT_EQ(state.ReplaceFlag, arg(4));
  EXPECT_EQ(state.DebugTrace, c.trace);

  EXPECT_EQ(CheckParm(state), c.result);
  // With tracing, CheckParm opens with "Str CheckParm". It closes with "End CheckParm" only on
  // success. A refusal instead traces the reason and then prints the banner, the message, an empty
  // line and the usage.
  std::string expected = c.trace ? "Str CheckParm\n" : "";
  // The reason of a refusal, traced before the message.
  const std::string reason =
      c.result == 0   ? ""
      : c.result == 1 ? "zu wenige Argumente: " + std::to_string(c.args.size()) +
                            " statt 4 (Sektionsname Terminalname Zieldatei ReplaceFlag)"
                      : "ReplaceFlag '" + arg(4) + "': erlaubt sind 0 (Anhaengen) und 1 (Ersetzen)";
  EXPECT_EQ(state.failure_reason, reason);
  if (c.result == 0) {
    if (c.trace) expected += "End CheckParm\n";
  } else {
    if (c.trace) expected += "  Grund: " + reason + "\n";
    expected += Banner();
    expected += c.result == 1 ? "Falsche Anzahl Parameter\n"
                              : "Falsches ReplaceFlag Erlaubt: '0' oder '1'\n";
    expected += "\n";
    expected += kUsage;
  }
  EXPECT_EQ(console.Text(), expected);
}

// The flag must be exactly "0" or "1", with no blanks or leading zero. Only an exact "/D" or "/d"
// as the fifth word turns on the trace. Any sixth word is ignored, and empty words still count
// towards the four.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CheckParmTest,
    testing::Values(ArgumentCase{"NoArguments", {}, 1, false},
                    ArgumentCase{"ThreeArguments", {"S", "T", "Z"}, 1, false},
                    // The fourth word is the ReplaceFlag, not the switch.
                    ArgumentCase{"SwitchInFourthPlace", {"S", "T", "/D"}, 1, false},
                    ArgumentCase{"Append", {"S", "T", "Z", "0"}, 0, false},
                    ArgumentCase{"Replace", {"S", "T", "Z", "1"}, 0, false},
                    ArgumentCase{"FlagTwo", {"S", "T", "Z", "2"}, 2, false},
                    ArgumentCase{"FlagWithLeadingZero", {"S", "T", "Z", "01"}, 2, false},
                    ArgumentCase{"FlagWithBlankBefore", {"S", "T", "Z", " 1"}, 2, false},
                    ArgumentCase{"FlagWithBlankAfter", {"S", "T", "Z", "1 "}, 2, false},
                    ArgumentCase{"EmptyFlag", {"S", "T", "Z", ""}, 2, false},
                    ArgumentCase{"EmptyTargetAccepted", {"S", "T", "", "1"}, 0, false},
                    ArgumentCase{"EmptyWordsCount", {"", "", "", "0"}, 0, false},
                    ArgumentCase{"Trace", {"S", "T", "Z", "1", "/D"}, 0, true},
                    ArgumentCase{"TraceLowerCase", {"S", "T", "Z", "0", "/d"}, 0, true},
                    ArgumentCase{"TraceWithRefusedFlag", {"S", "T", "Z", "x", "/D"}, 2, true},
                    ArgumentCase{"MinusInsteadOfSlash", {"S", "T", "Z", "1", "-D"}, 0, false},
                    ArgumentCase{"FurtherLetters", {"S", "T", "Z", "1", "/DX"}, 0, false},
                    ArgumentCase{"BlankBeforeSwitch", {"S", "T", "Z", "1", " /D"}, 0, false},
                    ArgumentCase{"BlankAfterSwitch", {"S", "T", "Z", "1", "/D "}, 0, false},
                    ArgumentCase{"Backslash", {"S", "T", "Z", "1", "\\D"}, 0, false},
                    ArgumentCase{"SixthWordIgnored", {"S", "T", "Z", "1", "/D", "extra"}, 0, true},
                    ArgumentCase{
                        "SwitchInSixthPlaceIgnored", {"S", "T", "Z", "1", "x", "/D"}, 0, false}),
    [](const testing::TestParamInfo<ArgumentCase>& info) { return info.param.name; });

}  // namespace
