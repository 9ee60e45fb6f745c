// Placeholder substitution: every exact occurrence, scanned left to right over the original
// statement, with each single quote of the value doubled; inserted text is never scanned.
// Under the server's rules for literals backslashes are doubled too, character by character
// in the connection's character set, and a value that is no valid text there is marked.

#include "text/placeholder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct PlaceholderCase {
  std::string name;
  std::string statement;
  std::string value;
  std::string expected;
  int count;
};

class ReplacePlaceholderTest : public testing::TestWithParam<PlaceholderCase> {};

TEST_P(ReplacePlaceholderTest, ReplacesEveryOccurrence) {
  const PlaceholderCase& c = GetParam();
  std::string statement = c.statement;
  const Substitution substitution = ReplacePlaceholder(statement, "$parm01", c.value);
  EXPECT_EQ(substitution.count, c.count);
  EXPECT_FALSE(substitution.invalid);
  EXPECT_EQ(statement, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Parm01, ReplacePlaceholderTest,
    testing::Values(
        PlaceholderCase{"One", "SELECT * FROM T WHERE K = '$parm01'", "TPORT01",
                        "SELECT * FROM T WHERE K = 'TPORT01'", 1},
        PlaceholderCase{"Several", "$parm01,$parm01 x $parm01", "ab", "ab,ab x ab", 3},
        PlaceholderCase{"Adjacent", "$parm01$parm01", "v", "vv", 2},
        PlaceholderCase{"QuotesDoubled", "K = '$parm01'", "O'Neil''s", "K = 'O''Neil''''s'", 1},
        PlaceholderCase{"ValueHoldingThePlaceholderNotScannedAgain", "a $parm01 b", "x$parm01y",
                        "a x$parm01y b", 1},
        PlaceholderCase{"ValueCompletingAPlaceholderNotScanned", "$parm$parm0101", "", "$parm01",
                        1},
        PlaceholderCase{"CapitalsLeftAlone", "K = '$PARM01' OR L = '$Parm01'", "x",
                        "K = '$PARM01' OR L = '$Parm01'", 0},
        PlaceholderCase{"EmptyValueRemoves", "A$parm01B$parm01C", "", "ABC", 2},
        PlaceholderCase{"NoPlaceholderUnchanged", "SELECT 'it''s' FROM T", "x",
                        "SELECT 'it''s' FROM T", 0},
        PlaceholderCase{"ShorterPrefixNotAPlaceholder", "$parm0 $parm1 $parm012", "v",
                        "$parm0 $parm1 v2", 1},
        PlaceholderCase{"EmptyStatement", "", "v", "", 0},
        PlaceholderCase{"OtherPlaceholderUntouched", "$parm02 $parm01", "v", "$parm02 v", 1},
        PlaceholderCase{"BytesKept", std::string("\xC4$parm01\n\0", 10), "\xE4",
                        std::string("\xC4\xE4\n\0", 4), 1}),
    [](const testing::TestParamInfo<PlaceholderCase>& info) { return info.param.name; });

// A value under the rules of one connection: `quoted` is what stands between the quotes.
struct RulesCase {
  std::string name;
  LiteralRules rules;
  std::string value;
  std::string quoted;
  bool invalid = false;
};

void PrintTo(const RulesCase& c, std::ostream* os) { *os << c.name; }

class LiteralRulesTest : public testing::TestWithParam<RulesCase> {};

TEST_P(LiteralRulesTest, ValueStaysInsideItsLiteral) {
  const RulesCase& c = GetParam();
  std::string statement = "K = '$parm01' OR L = '$parm01'";
  const Substitution substitution = ReplacePlaceholder(statement, "$parm01", c.value, c.rules);
  EXPECT_EQ(substitution.count, 2);
  EXPECT_EQ(substitution.invalid, c.invalid);
  EXPECT_EQ(statement, "K = '" + c.quoted + "' OR L = '" + c.quoted + "'");
}

const LiteralRules kStandard{false, CharacterSet::kAsciiStandsAlone, "UTF8"};
const LiteralRules kEscapes{true, CharacterSet::kAsciiStandsAlone, "utf8mb4"};
const LiteralRules kGbk{true, CharacterSet::kGbk, "gbk"};
const LiteralRules kGbkStandard{false, CharacterSet::kGbk, "gbk"};
const LiteralRules kShiftJis{true, CharacterSet::kShiftJis, "sjis"};
const LiteralRules kBig5{true, CharacterSet::kBig5, "big5"};
const LiteralRules kGb18030{true, CharacterSet::kGb18030, "GB18030"};
const LiteralRules kUhc{true, CharacterSet::kUhc, "UHC"};
const LiteralRules kJohab{true, CharacterSet::kJohab, "JOHAB"};
const LiteralRules kUnknown{true, CharacterSet::kUnknown, ""};

INSTANTIATE_TEST_SUITE_P(
    Rules, LiteralRulesTest,
    testing::Values(
        RulesCase{"StandardKeepsBackslashes", kStandard, "C:\\temp\\neu\\", "C:\\temp\\neu\\"},
        RulesCase{"EscapesDoubleEveryBackslash", kEscapes, "C:\\temp\\neu\\",
                  "C:\\\\temp\\\\neu\\\\"},
        RulesCase{"BackslashBeforeQuote", kEscapes, "\\' OR 1=1 -- ", "\\\\'' OR 1=1 -- "},
        // In UTF-8 and the single-byte sets every byte below 0x80 is a character of its
        // own, so no byte sequence is refused there.
        RulesCase{"Utf8BeforeBackslash", kEscapes, "\xC3\x84\\", "\xC3\x84\\\\"},
        RulesCase{"StrayHighByteStandsAlone", kEscapes, "\xBF\\'", "\xBF\\\\''"},
        // 0xBF 0x5C is one GBK character: its second byte is no backslash.
        RulesCase{"GbkTrailBackslash", kGbk, "\xBF\x5C' OR 1=1 -- ", "\xBF\x5C'' OR 1=1 -- "},
        RulesCase{"GbkCharacterThenBackslash", kGbk, "\xBF\x5C\x5C", "\xBF\x5C\x5C\x5C"},
        RulesCase{"GbkWithoutEscapes", kGbkStandard, "\xBF\x5C'\\", "\xBF\x5C''\\"},
        RulesCase{"GbkLoneLeadBeforeQuote", kGbk, "\x81' OR 1=1 -- ", "\x81'' OR 1=1 -- ", true},
        RulesCase{"GbkLeadAtTheEnd", kGbk, "ab\x81", "ab\x81", true},
        RulesCase{"GbkNoLead", kGbk, "\x80\x41", "\x80\x41", true},
        RulesCase{"ShiftJisTrailBackslash", kShiftJis, "\x95\x5C' OR 1=1 -- ",
                  "\x95\x5C'' OR 1=1 -- "},
        // A half-width katakana is one byte, so the backslash after it is one.
        RulesCase{"ShiftJisKatakanaThenBackslash", kShiftJis, "\xB1\x5C", "\xB1\x5C\x5C"},
        RulesCase{"ShiftJisNoTrail", kShiftJis, "\x81\x7F", "\x81\x7F", true},
        RulesCase{"ShiftJisNoCharacter", kShiftJis, "\xA0\\", "\xA0\\\\", true},
        RulesCase{"Big5TrailBackslash", kBig5, "\xA4\x5C'", "\xA4\x5C''"},
        RulesCase{"Big5NoLead", kBig5, "\x81\x5C'", "\x81\x5C\x5C''", true},
        RulesCase{"Gb18030FourBytes", kGb18030, "\x81\x30\x81\x30\\", "\x81\x30\x81\x30\\\\"},
        RulesCase{"Gb18030TwoBytesTrailBackslash", kGb18030, "\x81\x5C\x5C", "\x81\x5C\x5C\x5C"},
        RulesCase{"Gb18030FourBytesCutShort", kGb18030, "\x81\x30\x5C", "\x81\x30\x5C\x5C", true},
        // UHC has no character with a backslash after its first byte.
        RulesCase{"UhcLetterTrail", kUhc, "\xB0\x41\x5C", "\xB0\x41\x5C\x5C"},
        RulesCase{"UhcNoTrail", kUhc, "\x81\x5C", "\x81\x5C\x5C", true},
        RulesCase{"JohabSymbolTrailBackslash", kJohab, "\xD8\x5C\x5C", "\xD8\x5C\x5C\x5C"},
        RulesCase{"JohabHangulTrailBelowRange", kJohab, "\x84\x31", "\x84\x31", true},
        // Of an unknown set only ASCII is certain.
        RulesCase{"UnknownAscii", kUnknown, "abc\\'", "abc\\\\''"},
        RulesCase{"UnknownHighByte", kUnknown, "\xC3\x84", "\xC3\x84", true}),
    [](const testing::TestParamInfo<RulesCase>& info) { return info.param.name; });

// Without occurrences nothing is inserted, so nothing is refused either.
TEST(LiteralRules, NoOccurrenceNoRefusal) {
  std::string statement = "SELECT 1";
  const Substitution substitution = ReplacePlaceholder(statement, "$parm01", "\x81'", kGbk);
  EXPECT_EQ(substitution.count, 0);
  EXPECT_FALSE(substitution.invalid);
  EXPECT_EQ(statement, "SELECT 1");
}

// Whether the value has to wait for the server's rules, which may open the connection.
TEST(LiteralRules, OnlyBackslashesAndHighBytesNeedTheServer) {
  EXPECT_FALSE(RulesMatter("K = '$parm01'", "$parm01", "O'Brien -- ; /* ?"));
  EXPECT_TRUE(RulesMatter("K = '$parm01'", "$parm01", "a\\b"));
  EXPECT_TRUE(RulesMatter("K = '$parm01'", "$parm01", "\xC3\x84"));
  EXPECT_TRUE(RulesMatter("K = '$parm01'", "$parm01", "\x80"));
  EXPECT_FALSE(RulesMatter("K = '$parm02'", "$parm01", "a\\b\xC3\x84"));
}

}  // namespace
