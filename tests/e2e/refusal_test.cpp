// The refusals before the first statement run, byte for byte, and their order, each with
// its reason line on standard error and, under /D, in the trace.

#include <gtest/gtest.h>

#include "expected_texts.h"
#include "harness.h"

namespace {

using expected::kBanner;
using expected::kLoginMissing;
using expected::kUsage;

// Expected standard output of a refusal with exit code 1: the banner, the count message, a blank
// line, then the usage text.
const std::string kCountWrong = kBanner + "Falsche Anzahl Parameter\n\n" + kUsage;
// Expected standard output of a refusal with exit code 2, built the same way as kCountWrong but
// with the flag message.
const std::string kFlagWrong = kBanner + "Falsches ReplaceFlag Erlaubt: '0' oder '1'\n\n" + kUsage;
// The whole standard output of each case ending with code 99. It has no banner, no usage and no
// final line feed, whatever arguments were given.
const std::string kNoFile = "Konvertierte Ini-Datei nicht gefunden";

// The reasons; "<root>" stands for the tree's root, "<ENOENT>" for the system's reason.
const std::string kNoFileReason =
    "Konvertierte Ini-Datei <root>/Files/12345: <ENOENT> (stat); " + expected::kHelpHint;
// Here the path exists but is a directory, so the reason names no system error, unlike the stat
// failure in kNoFileReason.
const std::string kDirectoryReason =
    "Konvertierte Ini-Datei <root>/Files/12345: keine regulaere Datei; " + expected::kHelpHint;
// Unlike the two reasons above, this one carries no help hint; the cases that expect it end with
// exit code 5.
const std::string kNoPasswordReason = "Konvertierte Ini-Datei <root>/Files/12345: kein Wert fuer PASS";
// given is the number of arguments the tool received. For example, {"S", "T", "9"} gives "zu
// wenige Argumente: 3 statt 4 …", and a lone "-H" gives 1.
std::string CountReason(int given) {
  return "zu wenige Argumente: " + std::to_string(given) +
         " statt 4 (Sektionsname Terminalname Zieldatei ReplaceFlag)";
}
// The flag is quoted exactly as passed, so " 1" keeps its blank and an empty flag shows as ''.
std::string FlagReason(const std::string& flag) {
  return "ReplaceFlag '" + flag + "': erlaubt sind 0 (Anhaengen) und 1 (Ersetzen)";
}
// The reason as the /D trace repeats it on standard output: indented by two blanks, ended by a
// line feed, and placed just before the refusal message.
std::string Traced(const std::string& reason) { return "  Grund: " + reason + "\n"; }

// Replaces each occurrence of the two placeholders. The expected text then follows the given root
// and the platform's own wording for the error.
std::string Filled(std::string text, const fs::path& root) {
  for (size_t at; (at = text.find("<root>")) != std::string::npos;) {
    text.replace(at, 6, root.string());
  }
  // SystemReason(ENOENT) supplies the platform's text for a missing file, which stat reports in
  // kNoFileReason.
  for (size_t at; (at = text.find("<ENOENT>")) != std::string::npos;) {
    text.replace(at, 8, SystemReason(ENOENT));
  }
  return text;
}

// The trace the tool writes after reading the complete login of kComplete, before it checks the
// arguments. The password appears only as asterisks.
const std::string kLoginTrace =
    "Parameter empfangen\n"
    "Str SetDbUsr\n"
    "  DbSys = 'SQLITE'\n"
    "  DbNam = 'nosuchdsn'\n"
    "  DbUsr = 'leser'\n"
    "  DbPwd = '********'\n"
    "End SetDbUsr\n";

// One command line run against one state of the converted file. output is the expected standard
// output, and reason is the text after kReasonPrefix on standard error; both may hold
// placeholders.
struct RefusalCase {
  const char* name;
  // kNoConverted leaves the file absent, kConvertedIsDirectory puts a directory at its path,
  // kNoPassword writes a login without a PASS value, and kComplete writes a full login.
  enum { kNoConverted, kConvertedIsDirectory, kNoPassword, kComplete } converted;
  std::vector<std::string> args;
  int exit_code;
  std::string output;
  std::string reason;
};

// Lets gtest name a failing case by its name instead of dumping its fields.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class RefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTest, PrintsExactlyItsMessageAndEndsWithItsCode) {
  const RefusalCase& c = GetParam();
  ToolTree tree;
  switch (c.converted) {
    case RefusalCase::kNoConverted: break;
    case RefusalCase::kConvertedIsDirectory: fs::create_directories(tree.converted()); break;
    case RefusalCase::kNoPassword:
      // System, database and login are present but no password. The run therefore ends with code 5
      // before the arguments are counted, even when only one argument is given.
      tree.WriteConverted(
          "K;ALLGEMEIN;1\n10;DB_SYSTEM;SQLITE\nK;ALLGEMEIN;2\n11;DATABASE;nosuchdsn\n"
          "K;ALLGEMEIN;3\n12;LOGIN;leser\n");
      break;
    // The password geheim99 is set here so that the checks below can show it reaches neither
    // stream.
    case RefusalCase::kComplete: tree.WriteLogin("SQLITE", "nosuchdsn", "leser", "geheim99"); break;
  }
  RunResult r = tree.Run(c.args);
  // The expected texts are filled with the canonical root, the form of the path that these cases
  // expect the tool to print.
  const fs::path root = fs::canonical(tree.root());
  EXPECT_EQ(r.exit_code, c.exit_code);
  EXPECT_EQ(r.out, Filled(c.output, root));
  // Standard error must hold exactly one line: the prefix, the reason and a line feed.
  EXPECT_EQ(r.err, expected::kReasonPrefix + Filled(c.reason, root) + "\n");
  // The password must appear in neither stream, including the traced cases, where it is masked.
  EXPECT_EQ(r.out.find("geheim99"), std::string::npos);
  EXPECT_EQ(r.err.find("geheim99"), std::string::npos);
}

// The cases fix the order of the checks. The converted file comes first (code 99, even with no
// arguments or a bad flag). The password comes next (code 5), then the argument count (code 1),
// then the flag (code 2). Only "/D" or "/d" as the fifth argument turns on the trace, and a sixth
// argument is ignored.
INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusalTest,
    ::testing::Values(
        RefusalCase{"NoConvertedFileNoArguments", RefusalCase::kNoConverted, {}, 99, kNoFile, kNoFileReason},
        RefusalCase{"NoConvertedFileWrongFlag", RefusalCase::kNoConverted, {"S", "T", "Z", "7"},
                    99, kNoFile, kNoFileReason},
        RefusalCase{"NoConvertedFileTraced", RefusalCase::kNoConverted,
                    {"S", "T", "Z", "1", "/d"}, 99,
                    "Parameter empfangen\nStr SetDbUsr\n" + Traced(kNoFileReason) + kNoFile,
                    kNoFileReason},
        RefusalCase{"ConvertedFileIsDirectory", RefusalCase::kConvertedIsDirectory,
                    {"S", "T", "Z", "1"}, 99, kNoFile, kDirectoryReason},
        RefusalCase{"PasswordMissingBeforeArgumentCount", RefusalCase::kNoPassword, {"S"}, 5,
                    kLoginMissing, kNoPasswordReason},
        RefusalCase{"PasswordMissingTraced", RefusalCase::kNoPassword, {"S", "T", "Z", "1", "/D"},
                    5,
                    "Parameter empfangen\nStr SetDbUsr\n  DbSys = 'SQLITE'\n"
                    "  DbNam = 'nosuchdsn'\n  DbUsr = 'leser'\n  DbPwd = '********'\n" +
                        Traced(kNoPasswordReason) + kLoginMissing,
                    kNoPasswordReason},
        RefusalCase{"NoArguments", RefusalCase::kComplete, {}, 1, kCountWrong, CountReason(0)},
        RefusalCase{"ThreeArguments", RefusalCase::kComplete, {"S", "T", "Z"}, 1, kCountWrong, CountReason(3)},
        RefusalCase{"ArgumentCountBeforeFlag", RefusalCase::kComplete, {"S", "T", "9"}, 1,
                    kCountWrong, CountReason(3)},
        RefusalCase{"FlagTwo", RefusalCase::kComplete, {"S", "T", "Z", "2"}, 2, kFlagWrong, FlagReason("2")},
        RefusalCase{"FlagZeroOne", RefusalCase::kComplete, {"S", "T", "Z", "01"}, 2, kFlagWrong, FlagReason("01")},
        RefusalCase{"FlagBlankBefore", RefusalCase::kComplete, {"S", "T", "Z", " 1"}, 2,
                    kFlagWrong, FlagReason(" 1")},
        RefusalCase{"FlagBlankAfter", RefusalCase::kComplete, {"S", "T", "Z", "1 "}, 2,
                    kFlagWrong, FlagReason("1 ")},
        RefusalCase{"FlagEmpty", RefusalCase::kComplete, {"S", "T", "Z", ""}, 2, kFlagWrong, FlagReason("")},
        RefusalCase{"FlagWrongTraced", RefusalCase::kComplete, {"S", "T", "Z", "x", "/D"}, 2,
                    kLoginTrace + "Str CheckParm\n" + Traced(FlagReason("x")) + kFlagWrong,
                    FlagReason("x")},
        RefusalCase{"SwitchWithMinusIsNoTrace", RefusalCase::kComplete,
                    {"S", "T", "Z", "x", "-D"}, 2, kFlagWrong, FlagReason("x")},
        RefusalCase{"SwitchWithMoreLettersIsNoTrace", RefusalCase::kComplete,
                    {"S", "T", "Z", "x", "/DX"}, 2, kFlagWrong, FlagReason("x")},
        RefusalCase{"SwitchWithBlankIsNoTrace", RefusalCase::kComplete,
                    {"S", "T", "Z", "x", "/D "}, 2, kFlagWrong, FlagReason("x")},
        RefusalCase{"SixthArgumentIgnored", RefusalCase::kComplete,
                    {"S", "T", "Z", "x", "/D", "/D"}, 2,
                    kLoginTrace + "Str CheckParm\n" + Traced(FlagReason("x")) + kFlagWrong,
                    FlagReason("x")},
        // Only the exact help and version words, and only as the first argument, are
        // answered; every other short command line is refused as ever.
        RefusalCase{"NoConvertedFileHelpInCapitals", RefusalCase::kNoConverted, {"--HELP"}, 99,
                    kNoFile, kNoFileReason},
        RefusalCase{"NoConvertedFileHelpAsSecondArgument", RefusalCase::kNoConverted,
                    {"S", "--help"}, 99, kNoFile, kNoFileReason},
        RefusalCase{"NoConvertedFileShortVersion", RefusalCase::kNoConverted, {"-v"}, 99,
                    kNoFile, kNoFileReason},
        RefusalCase{"NoConvertedFileEmptyFirstArgument", RefusalCase::kNoConverted, {""}, 99,
                    kNoFile, kNoFileReason},
        RefusalCase{"CapitalH", RefusalCase::kComplete, {"-H"}, 1, kCountWrong, CountReason(1)},
        RefusalCase{"SingleDashHelp", RefusalCase::kComplete, {"-help"}, 1, kCountWrong, CountReason(1)},
        RefusalCase{"WordHelp", RefusalCase::kComplete, {"help"}, 1, kCountWrong, CountReason(1)},
        RefusalCase{"SlashH", RefusalCase::kComplete, {"/h"}, 1, kCountWrong, CountReason(1)},
        RefusalCase{"QuestionMarkWithBlank", RefusalCase::kComplete, {"/? "}, 1, kCountWrong, CountReason(1)},
        RefusalCase{"ShortVersion", RefusalCase::kComplete, {"-V"}, 1, kCountWrong, CountReason(1)},
        RefusalCase{"VersionWithValue", RefusalCase::kComplete, {"--version=1"}, 1,
                    kCountWrong, CountReason(1)},
        RefusalCase{"HelpAsSecondArgument", RefusalCase::kComplete, {"S", "-h"}, 1,
                    kCountWrong, CountReason(2)},
        RefusalCase{"VersionAsFourthArgument", RefusalCase::kComplete,
                    {"S", "T", "Z", "--version"}, 2, kFlagWrong, FlagReason("--version")},
        RefusalCase{"HelpAsFifthArgument", RefusalCase::kComplete, {"S", "T", "Z", "x", "/?"},
                    2, kFlagWrong, FlagReason("x")}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

}  // namespace
