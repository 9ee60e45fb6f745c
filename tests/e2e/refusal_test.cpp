// The refusals before the first statement run, byte for byte, and their order.

#include <gtest/gtest.h>

#include "expected_texts.h"
#include "harness.h"

namespace {

using expected::kBanner;
using expected::kLoginMissing;
using expected::kUsage;

const std::string kCountWrong = kBanner + "Falsche Anzahl Parameter\n\n" + kUsage;
const std::string kFlagWrong = kBanner + "Falsches ReplaceFlag Erlaubt: '0' oder '1'\n\n" + kUsage;
const std::string kNoFile = "Konvertierte Ini-Datei nicht gefunden";

const std::string kLoginTrace =
    "Parameter empfangen\n"
    "Str SetDbUsr\n"
    "  DbSys = 'SQLITE'\n"
    "  DbNam = 'nosuchdsn'\n"
    "  DbUsr = 'leser'\n"
    "  DbPwd = '********'\n"
    "End SetDbUsr\n";

struct RefusalCase {
  const char* name;
  enum { kNoConverted, kConvertedIsDirectory, kNoPassword, kComplete } converted;
  std::vector<std::string> args;
  int exit_code;
  std::string output;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class RefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTest, PrintsExactlyItsMessageAndEndsWithItsCode) {
  const RefusalCase& c = GetParam();
  ToolTree tree;
  switch (c.converted) {
    case RefusalCase::kNoConverted: break;
    case RefusalCase::kConvertedIsDirectory: fs::create_directories(tree.converted()); break;
    case RefusalCase::kNoPassword:
      tree.WriteConverted(
          "K;ALLGEMEIN;1\n10;DB_SYSTEM;SQLITE\nK;ALLGEMEIN;2\n11;DATABASE;nosuchdsn\n"
          "K;ALLGEMEIN;3\n12;LOGIN;leser\n");
      break;
    case RefusalCase::kComplete: tree.WriteLogin("SQLITE", "nosuchdsn", "leser", "geheim99"); break;
  }
  RunResult r = tree.Run(c.args);
  EXPECT_EQ(r.exit_code, c.exit_code);
  EXPECT_EQ(r.out, c.output);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.find("geheim99"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusalTest,
    ::testing::Values(
        RefusalCase{"NoConvertedFileNoArguments", RefusalCase::kNoConverted, {}, 99, kNoFile},
        RefusalCase{"NoConvertedFileWrongFlag", RefusalCase::kNoConverted, {"S", "T", "Z", "7"},
                    99, kNoFile},
        RefusalCase{"NoConvertedFileTraced", RefusalCase::kNoConverted,
                    {"S", "T", "Z", "1", "/d"}, 99,
                    "Parameter empfangen\nStr SetDbUsr\n" + kNoFile},
        RefusalCase{"ConvertedFileIsDirectory", RefusalCase::kConvertedIsDirectory,
                    {"S", "T", "Z", "1"}, 99, kNoFile},
        RefusalCase{"PasswordMissingBeforeArgumentCount", RefusalCase::kNoPassword, {"S"}, 5,
                    kLoginMissing},
        RefusalCase{"PasswordMissingTraced", RefusalCase::kNoPassword, {"S", "T", "Z", "1", "/D"},
                    5,
                    "Parameter empfangen\nStr SetDbUsr\n  DbSys = 'SQLITE'\n"
                    "  DbNam = 'nosuchdsn'\n  DbUsr = 'leser'\n  DbPwd = '********'\n" +
                        kLoginMissing},
        RefusalCase{"NoArguments", RefusalCase::kComplete, {}, 1, kCountWrong},
        RefusalCase{"ThreeArguments", RefusalCase::kComplete, {"S", "T", "Z"}, 1, kCountWrong},
        RefusalCase{"ArgumentCountBeforeFlag", RefusalCase::kComplete, {"S", "T", "9"}, 1,
                    kCountWrong},
        RefusalCase{"FlagTwo", RefusalCase::kComplete, {"S", "T", "Z", "2"}, 2, kFlagWrong},
        RefusalCase{"FlagZeroOne", RefusalCase::kComplete, {"S", "T", "Z", "01"}, 2, kFlagWrong},
        RefusalCase{"FlagBlankBefore", RefusalCase::kComplete, {"S", "T", "Z", " 1"}, 2,
                    kFlagWrong},
        RefusalCase{"FlagBlankAfter", RefusalCase::kComplete, {"S", "T", "Z", "1 "}, 2,
                    kFlagWrong},
        RefusalCase{"FlagEmpty", RefusalCase::kComplete, {"S", "T", "Z", ""}, 2, kFlagWrong},
        RefusalCase{"FlagWrongTraced", RefusalCase::kComplete, {"S", "T", "Z", "x", "/D"}, 2,
                    kLoginTrace + "Str CheckParm\n" + kFlagWrong},
        RefusalCase{"SwitchWithMinusIsNoTrace", RefusalCase::kComplete,
                    {"S", "T", "Z", "x", "-D"}, 2, kFlagWrong},
        RefusalCase{"SwitchWithMoreLettersIsNoTrace", RefusalCase::kComplete,
                    {"S", "T", "Z", "x", "/DX"}, 2, kFlagWrong},
        RefusalCase{"SwitchWithBlankIsNoTrace", RefusalCase::kComplete,
                    {"S", "T", "Z", "x", "/D "}, 2, kFlagWrong},
        RefusalCase{"SixthArgumentIgnored", RefusalCase::kComplete,
                    {"S", "T", "Z", "x", "/D", "/D"}, 2,
                    kLoginTrace + "Str CheckParm\n" + kFlagWrong},
        // Only the exact help and version words, and only as the first argument, are
        // answered; every other short command line is refused as ever.
        RefusalCase{"NoConvertedFileHelpInCapitals", RefusalCase::kNoConverted, {"--HELP"}, 99,
                    kNoFile},
        RefusalCase{"NoConvertedFileHelpAsSecondArgument", RefusalCase::kNoConverted,
                    {"S", "--help"}, 99, kNoFile},
        RefusalCase{"NoConvertedFileShortVersion", RefusalCase::kNoConverted, {"-v"}, 99,
                    kNoFile},
        RefusalCase{"NoConvertedFileEmptyFirstArgument", RefusalCase::kNoConverted, {""}, 99,
                    kNoFile},
        RefusalCase{"CapitalH", RefusalCase::kComplete, {"-H"}, 1, kCountWrong},
        RefusalCase{"SingleDashHelp", RefusalCase::kComplete, {"-help"}, 1, kCountWrong},
        RefusalCase{"WordHelp", RefusalCase::kComplete, {"help"}, 1, kCountWrong},
        RefusalCase{"SlashH", RefusalCase::kComplete, {"/h"}, 1, kCountWrong},
        RefusalCase{"QuestionMarkWithBlank", RefusalCase::kComplete, {"/? "}, 1, kCountWrong},
        RefusalCase{"ShortVersion", RefusalCase::kComplete, {"-V"}, 1, kCountWrong},
        RefusalCase{"VersionWithValue", RefusalCase::kComplete, {"--version=1"}, 1,
                    kCountWrong},
        RefusalCase{"HelpAsSecondArgument", RefusalCase::kComplete, {"S", "-h"}, 1,
                    kCountWrong},
        RefusalCase{"VersionAsFourthArgument", RefusalCase::kComplete,
                    {"S", "T", "Z", "--version"}, 2, kFlagWrong},
        RefusalCase{"HelpAsFifthArgument", RefusalCase::kComplete, {"S", "T", "Z", "x", "/?"},
                    2, kFlagWrong}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

}  // namespace
