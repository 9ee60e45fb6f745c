// The converted settings file is read in records of two lines: the first line carries the
// section between its first two semicolons, the second "number;key;value". A lookup ends
// at the first record whose section, key or number equals the given one.

#include "settings/converted_settings_file.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "unit/unit_test_support.h"

namespace {

using unit::TempDir;
using unit::WriteBytes;

// Lines joined with a line feed after each, the last one only when `final_lf` is set.
std::string Lines(const std::vector<std::string>& lines, bool final_lf = true) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    text += lines[i];
    if (i + 1 < lines.size() || final_lf) text += '\n';
  }
  return text;
}

// Six lines: three records, the login in the third.
std::vector<std::string> Example() {
  return {"K;ALLGEMEIN;1",     "10;DB_SYSTEM;SYSA", "K;ALLGEMEIN;2",
          "11;DATABASE;LAGER", "K;ALLGEMEIN;3",     "12;LOGIN;leser"};
}

std::string ExampleWithoutLastLine() {
  std::vector<std::string> lines = Example();
  lines.pop_back();
  return Lines(lines);
}

std::string ExampleWith(size_t line_number, const std::string& text) {
  std::vector<std::string> lines = Example();
  lines[line_number - 1] = text;
  return Lines(lines);
}

struct LookupCase {
  std::string name;
  std::string content;
  std::string key;
  int32_t number;
  std::string section;
  std::string entry_key;
  std::string value;
  // The lookup's own section and number; the login always passes "" and 0.
  std::string lookup_section = "";
  int32_t lookup_number = 0;
};

LookupCase NoMatch(std::string name, std::string content, std::string key = "LOGIN") {
  return {std::move(name), std::move(content), std::move(key), 0, "", "", ""};
}

class ConvertedLookupTest : public testing::TestWithParam<LookupCase> {
 protected:
  TempDir dir_;
};

TEST_P(ConvertedLookupTest, LeavesTheFieldsOfTheFirstMatchingRecord) {
  const LookupCase& c = GetParam();
  const std::string path = (dir_ / "12345").string();
  WriteBytes(path, c.content);
  const ConvertedEntry entry =
      ConvertedSettingsFile::Read(path).Lookup(c.lookup_section, c.key, c.lookup_number);
  EXPECT_EQ(entry.number, c.number);
  EXPECT_EQ(entry.section, c.section);
  EXPECT_EQ(entry.key, c.entry_key);
  EXPECT_EQ(entry.value, c.value);
}

std::string CaseName(const testing::TestParamInfo<LookupCase>& info) { return info.param.name; }

// The six-line example and the single-line changes to it.
INSTANTIATE_TEST_SUITE_P(
    Example, ConvertedLookupTest,
    testing::Values(
        LookupCase{"LoginFoundByKey", Lines(Example()), "LOGIN", 12, "ALLGEMEIN", "LOGIN", "leser"},
        NoMatch("PassNotThere", Lines(Example()), "PASS"),
        LookupCase{"SectionOfAdjacentSemicolonsIsTheRestOfTheLine", ExampleWith(5, "K;;3"), "LOGIN",
                   12, ";3\n", "LOGIN", "leser"},
        LookupCase{"FirstLineWithoutSemicolonGivesEmptySection", ExampleWith(1, "ALLGEMEIN"),
                   "LOGIN", 10, "", "DB_SYSTEM", "SYSA"},
        LookupCase{"EmptyNumberFieldGivesZero", ExampleWith(2, ";DB_SYSTEM;SYSA"), "LOGIN", 0,
                   "ALLGEMEIN", "DB_SYSTEM", "SYSA"},
        LookupCase{"EmptyValueIsOneLineFeed", ExampleWith(6, "12;LOGIN;"), "LOGIN", 12, "ALLGEMEIN",
                   "LOGIN", "\n"},
        LookupCase{"LastLineWithoutLineFeed", Lines(Example(), false), "LOGIN", 12, "ALLGEMEIN",
                   "LOGIN", "leser"},
        LookupCase{"FurtherSemicolonsBelongToTheValue", ExampleWith(6, "12;LOGIN;le;ser"), "LOGIN",
                   12, "ALLGEMEIN", "LOGIN", "le;ser"},
        NoMatch("OneSemicolonGivesEmptyKey", ExampleWith(6, "12;LOGIN")),
        NoMatch("KeyInOtherCase", ExampleWith(6, "12;login;leser")),
        NoMatch("OddLineCountLeavesLastLineUnread", ExampleWithoutLastLine())),
    CaseName);

// The one field cut from a record whose second line has a single semicolon, looked up by
// its number.
TEST(ConvertedLookup, OneSemicolonGivesEmptyKeyAndTheRestAsValue) {
  TempDir dir;
  const std::string path = (dir / "12345").string();
  WriteBytes(path, ExampleWith(6, "12;LOGIN"));
  const ConvertedEntry entry = ConvertedSettingsFile::Read(path).Lookup("none", "none", 12);
  EXPECT_EQ(entry.number, 12);
  EXPECT_EQ(entry.section, "ALLGEMEIN");
  EXPECT_EQ(entry.key, "");
  EXPECT_EQ(entry.value, "LOGIN");
}

std::string WithCrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// A second line of 450 characters: 399 are read, the other 51 and the line feed form the
// first line of the next record, which then takes the following line as its second.
std::string SplitSecondLine() {
  const std::string read = "5;LONG;" + std::string(392, 'v');
  const std::string rest = "x;SEC;" + std::string(45, 'w');
  return Lines({"K;S1;1", read + rest, "6;LOGIN;shifted", "K;S3;3", "7;LOGIN;paired"});
}

// A second line of `length` characters before its line feed, then two records. At 398 the
// line feed still fits into the read; at 399 it is read alone as the next first line, whose
// empty section matches every login lookup.
std::string SecondLineOf(size_t length) {
  return Lines({"K;S1;1", "5;LONG;" + std::string(length - 7, 'v'), "K;S2;2", "7;LOGIN;z"});
}

// A first line of 213 characters: 199 are read, the other 14 form the second line.
std::string SplitFirstLine() {
  return Lines({"K;SEC;" + std::string(193, 'x') + "12;LOGIN;leser", "K;S2;2", "13;LOGIN;no"});
}

// A record whose first line has 198 characters: with its line feed it fills the read limit.
std::vector<std::string> FullFirstLine() {
  return {"K;SEC;" + std::string(192, 'x'), "12;LOGIN;leser"};
}
std::string ByteOrderMarkBeforeAFullFirstLine() { return "\xEF\xBB\xBF" + Lines(FullFirstLine()); }

INSTANTIATE_TEST_SUITE_P(
    FileForm, ConvertedLookupTest,
    testing::Values(
        LookupCase{"CrLfLineEnds", WithCrLf(Example()), "LOGIN", 12, "ALLGEMEIN", "LOGIN", "leser"},
        LookupCase{"CarriageReturnInsideLineDropped", ExampleWith(6, "1\r2;LO\rGIN;le\rser\r"),
                   "LOGIN", 12, "ALLGEMEIN", "LOGIN", "leser"},
        NoMatch("CtrlZEndsTheFile", Lines({"K;ALLGEMEIN;1", "10;DB_SYSTEM;SYSA", "K;ALLGEMEIN;3",
                                           "\x1A"
                                           "12;LOGIN;leser",
                                           "K;A;4", "13;PASS;x"})),
        // A byte-order mark at the start does not count to the first line's read limit: a
        // first line of 198 characters still fits with its line feed.
        LookupCase{"ByteOrderMarkAtTheStartSkipped", ByteOrderMarkBeforeAFullFirstLine(),
                   "LOGIN", 12, "SEC", "LOGIN", "leser"},
        // Two bytes of a mark are no mark: they count, and the first line is split.
        NoMatch("PartOfAByteOrderMarkIsText", "\xEF\xBB" + Lines(FullFirstLine())),
        LookupCase{"ByteOrderMarkLaterIsText", ExampleWith(6, "12;LOGIN;\xEF\xBB\xBFleser"),
                   "LOGIN", 12, "ALLGEMEIN", "LOGIN", "\xEF\xBB\xBFleser"},
        LookupCase{"CtrlZInsideValueEndsIt", ExampleWith(6, "12;LOGIN;le\x1Aser"), "LOGIN", 12,
                   "ALLGEMEIN", "LOGIN", "le"},
        LookupCase{"BlankFirstLineMatchesEveryLoginLookup", ExampleWith(1, ""), "LOGIN", 10, "",
                   "DB_SYSTEM", "SYSA"},
        NoMatch("KeyWithLeadingBlank", ExampleWith(6, "12; LOGIN;leser")),
        NoMatch("KeyWithTrailingBlank", ExampleWith(6, "12;LOGIN ;leser")),
        NoMatch("KeyInMixedCase", ExampleWith(6, "12;Login;leser")),
        LookupCase{"ValueCutTo200", ExampleWith(6, "12;LOGIN;" + std::string(280, 'p')), "LOGIN",
                   12, "ALLGEMEIN", "LOGIN", std::string(200, 'p')},
        LookupCase{"KeyCutTo200", ExampleWith(6, "12;" + std::string(250, 'k') + ";v"),
                   std::string(200, 'k'), 12, "ALLGEMEIN", std::string(200, 'k'), "v"},
        LookupCase{"LongSecondLineShiftsThePairing", SplitSecondLine(), "LOGIN", 6, "SEC", "LOGIN",
                   "shifted"},
        LookupCase{"SecondLineOf398CharactersReadWhole", SecondLineOf(398), "LOGIN", 7, "S2",
                   "LOGIN", "z"},
        LookupCase{"SecondLineOf399CharactersLeavesItsLineFeed", SecondLineOf(399), "LOGIN", 0, "",
                   "S2", "2"},
        LookupCase{"LongFirstLineShiftsThePairing", SplitFirstLine(), "LOGIN", 12, "SEC", "LOGIN",
                   "leser"},
        LookupCase{"NumberFromFirstElevenCharacters", ExampleWith(6, "000000000427;LOGIN;v"),
                   "LOGIN", 42, "ALLGEMEIN", "LOGIN", "v"},
        LookupCase{"NegativeNumberFromFirstElevenCharacters",
                   ExampleWith(6, "-00000000427;LOGIN;v"), "LOGIN", -42, "ALLGEMEIN", "LOGIN", "v"},
        LookupCase{"NumberAboveRangeClamped", ExampleWith(6, "99999999999;LOGIN;v"), "LOGIN",
                   INT32_MAX, "ALLGEMEIN", "LOGIN", "v"},
        LookupCase{"NumberBelowRangeClamped", ExampleWith(6, "-9999999999;LOGIN;v"), "LOGIN",
                   INT32_MIN, "ALLGEMEIN", "LOGIN", "v"},
        LookupCase{"NumberWithBlankAndSign", ExampleWith(6, " -5;LOGIN;v"), "LOGIN", -5,
                   "ALLGEMEIN", "LOGIN", "v"},
        LookupCase{"NumberWithPlusSign", ExampleWith(6, "+7;LOGIN;v"), "LOGIN", 7, "ALLGEMEIN",
                   "LOGIN", "v"},
        LookupCase{"NumberUpToFirstNonDigit", ExampleWith(6, "4x2;LOGIN;v"), "LOGIN", 4,
                   "ALLGEMEIN", "LOGIN", "v"},
        LookupCase{"NumberWithoutDigitsIsZero", ExampleWith(6, "abc;LOGIN;v"), "LOGIN", 0,
                   "ALLGEMEIN", "LOGIN", "v"},
        LookupCase{"FirstOfTwoRecordsWithTheSameKey",
                   Lines({"K;A;1", "1;LOGIN;first", "K;B;2", "2;LOGIN;second"}), "LOGIN", 1, "A",
                   "LOGIN", "first"},
        LookupCase{"NulEndsTheValue", ExampleWith(6, std::string("12;LOGIN;le\0ser", 15)), "LOGIN",
                   12, "ALLGEMEIN", "LOGIN", "le"},
        NoMatch("NulInsideKeyLeavesOneSemicolon",
                ExampleWith(6, std::string("12;LOG\0IN;leser", 15))),
        NoMatch("EmptyFile", ""), NoMatch("SingleLine", "K;;x\n"),
        // Without a semicolon the record has no number field; it must not match by number 0.
        NoMatch("SecondLineWithoutSemicolonDoesNotMatchNumberZero",
                Lines({"K;S;1", "LOGIN leser"})),
        // Second lines looked up by the section of their record, to show every field.
        LookupCase{"AdjacentSemicolonsInSecondLine", Lines({"K;S;1", "12;;x"}), "none", 12, "S",
                   ";x\n", "x", "S", 12345},
        LookupCase{"OneSemicolonThenLineFeed", Lines({"K;S;1", "12;"}), "none", 12, "S", "", "\n",
                   "S", 12345},
        LookupCase{"LoneSemicolonAtEndOfFile", Lines({"K;S;1", ";"}, false), "none", 0, "S", "", "",
                   "S", 12345},
        LookupCase{"ValueEndingAtEndOfFile", Lines({"K;S;1", "3;KEY;"}, false), "none", 3, "S",
                   "KEY", "", "S", 12345},
        LookupCase{"SecondLineWithoutSemicolonFields", Lines({"K;S;1", "LOGIN leser"}), "none", -1,
                   "S", "", "LOGIN leser\n", "S", 12345}),
    CaseName);

TEST(ConvertedLookup, MissingFileLeavesTheResetEntry) {
  TempDir dir;
  const ConvertedEntry entry =
      ConvertedSettingsFile::Read((dir / "12345").string()).Lookup("", "LOGIN", 0);
  EXPECT_EQ(entry.number, 0);
  EXPECT_EQ(entry.section, "");
  EXPECT_EQ(entry.key, "");
  EXPECT_EQ(entry.value, "");
}

size_t OpenFileCount() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& fd : unit::fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

TEST(ConvertedLookup, ClosesTheFileOnEveryWayOut) {
  TempDir dir;
  const std::string path = (dir / "12345").string();
  WriteBytes(path, Lines(Example()));
  const size_t before = OpenFileCount();
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(ConvertedSettingsFile::Read(path).Lookup("", "PASS", 1).number, 0);
    EXPECT_EQ(ConvertedSettingsFile::Read(path + ".absent").Lookup("", "PASS", 0).number, 0);
  }
  EXPECT_EQ(OpenFileCount(), before);
}

TEST(ConvertedLookup, EveryLookupOfOneReadFileStartsFromTheFirstRecord) {
  TempDir dir;
  const std::string path = (dir / "12345").string();
  WriteBytes(path, Lines(Example()));
  const ConvertedSettingsFile file = ConvertedSettingsFile::Read(path);
  EXPECT_EQ(file.Lookup("", "LOGIN", 1).value, "leser");
  EXPECT_EQ(file.Lookup("", "DB_SYSTEM", 1).value, "SYSA");
  EXPECT_EQ(file.Lookup("", "PASS", 1).number, 0);
  EXPECT_EQ(file.Lookup("", "LOGIN", 1).value, "leser");
}

struct PosCase {
  std::string line;
  char ch;
  int n;
  int expected;
};

TEST(PosOfChar, IndexOfTheNthOrOfTheLastFoundOccurrence) {
  const std::vector<PosCase> cases = {
      {"a;b;c", ';', 1, 1}, {"a;b;c", ';', 2, 3}, {"a;b", ';', 2, 1},
      {"abc", ';', 1, -1},  {"abc", ';', 2, -1},  {"", ';', 1, -1},
      {";;;", ';', 2, 1},   {"ab\n", '\n', 1, 2}, {"x;y;z;w", ';', 2, 3},
  };
  for (const PosCase& c : cases) {
    EXPECT_EQ(PosOfChar(c.line, c.ch, c.n), c.expected) << "line '" << c.line << "' n=" << c.n;
  }
}

struct CopyCase {
  std::string line;
  int from;
  int length;
  std::string expected;
};

TEST(CopyPart, CopiesLengthCharactersOrToTheEnd) {
  const std::vector<CopyCase> cases = {
      {"abc;def\n", 0, 3, "abc"},       {"abc;def\n", 4, 3, "def"}, {"abc;def\n", 4, 0, "def\n"},
      {"abc;def\n", 0, 0, "abc;def\n"}, {"abc", 3, 0, ""},          {"abc", 1, 1, "b"},
  };
  for (const CopyCase& c : cases) {
    std::string destination = "previous";
    CopyPart(c.line, c.from, c.length, destination);
    EXPECT_EQ(destination, c.expected) << "from " << c.from << " length " << c.length;
  }
}

TEST(CopyPart, NegativeLengthLeavesTheDestinationUntouched) {
  std::string destination = "previous";
  CopyPart("abc;def", 1, -1, destination);
  EXPECT_EQ(destination, "previous");
}

}  // namespace
