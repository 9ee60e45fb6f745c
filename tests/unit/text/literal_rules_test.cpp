// What the servers' words for their string literals make of them: whether a backslash
// escapes, and the character set in which the quoting must read a value. A set named as one
// whose characters may carry an ASCII byte after their first is that set, whatever letter
// case the server writes; one whose every byte below 0x80 is a character of its own, by its
// name or by a longest character of one byte, stands alone; any other is unknown, in which
// only ASCII bytes count as characters.

#include "text/literal_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>


namespace {

struct RulesCase {
  const char* name;
  LiteralRules (*rules)(std::string_view, std::string_view, std::string_view);
  const char* escapes_setting;
  const char* set_name;
  const char* max_length;
  bool backslash_escapes;
  CharacterSet set;
};

void PrintTo(const RulesCase& c, std::ostream* os) { *os << c.name; }

class ServersLiteralRulesTest : public testing::TestWithParam<RulesCase> {};

TEST_P(ServersLiteralRulesTest, FollowTheServersWords) {
  const RulesCase& c = GetParam();
  const LiteralRules rules = c.rules(c.escapes_setting, c.set_name, c.max_length);
  EXPECT_EQ(rules.backslash_escapes, c.backslash_escapes);
  EXPECT_EQ(rules.character_set, c.set);
  EXPECT_EQ(rules.character_set_name, c.set_name);
}

INSTANTIATE_TEST_SUITE_P(
    LiteralRules, ServersLiteralRulesTest,
    testing::Values(
        // PostgreSQL: standard_conforming_strings, client_encoding, its longest character.
        RulesCase{"PostgresUtf8", PostgresLiteralRules, "on", "UTF8", "4", false,
                  CharacterSet::kAsciiStandsAlone},
        RulesCase{"PostgresEscapesOff", PostgresLiteralRules, "off", "UTF8", "4", true,
                  CharacterSet::kAsciiStandsAlone},
        RulesCase{"PostgresShiftJis", PostgresLiteralRules, "on", "SJIS", "2", false,
                  CharacterSet::kShiftJis},
        RulesCase{"PostgresShiftJis2004", PostgresLiteralRules, "on", "SHIFT_JIS_2004", "3",
                  false, CharacterSet::kShiftJis},
        RulesCase{"PostgresBig5", PostgresLiteralRules, "on", "BIG5", "2", false,
                  CharacterSet::kBig5},
        RulesCase{"PostgresGbk", PostgresLiteralRules, "on", "GBK", "2", false, CharacterSet::kGbk},
        RulesCase{"PostgresGb18030", PostgresLiteralRules, "on", "GB18030", "4", false,
                  CharacterSet::kGb18030},
        RulesCase{"PostgresUhc", PostgresLiteralRules, "on", "UHC", "2", false, CharacterSet::kUhc},
        RulesCase{"PostgresJohab", PostgresLiteralRules, "on", "JOHAB", "3", false,
                  CharacterSet::kJohab},
        RulesCase{"PostgresEucJp", PostgresLiteralRules, "on", "EUC_JP", "3", false,
                  CharacterSet::kAsciiStandsAlone},
        RulesCase{"PostgresMuleInternal", PostgresLiteralRules, "on", "MULE_INTERNAL", "4", false,
                  CharacterSet::kAsciiStandsAlone},
        RulesCase{"PostgresLatin1", PostgresLiteralRules, "on", "LATIN1", "1", false,
                  CharacterSet::kAsciiStandsAlone},
        RulesCase{"PostgresUnknownSet", PostgresLiteralRules, "on", "NEW_SET", "2", false,
                  CharacterSet::kUnknown},
        // MySQL and MariaDB: sql_mode, character_set_client, its longest character.
        RulesCase{"MariaUtf8mb4", MariaLiteralRules, "STRICT_TRANS_TABLES", "utf8mb4", "4", true,
                  CharacterSet::kAsciiStandsAlone},
        RulesCase{"MariaNoBackslashEscapes", MariaLiteralRules,
                  "STRICT_TRANS_TABLES,NO_BACKSLASH_ESCAPES", "utf8mb3", "3", false,
                  CharacterSet::kAsciiStandsAlone},
        RulesCase{"MariaSjis", MariaLiteralRules, "", "sjis", "2", true, CharacterSet::kShiftJis},
        RulesCase{"MariaCp932", MariaLiteralRules, "", "cp932", "2", true,
                  CharacterSet::kShiftJis},
        RulesCase{"MariaBig5", MariaLiteralRules, "", "big5", "2", true, CharacterSet::kBig5},
        RulesCase{"MariaGbk", MariaLiteralRules, "", "gbk", "2", true, CharacterSet::kGbk},
        RulesCase{"MariaGb18030", MariaLiteralRules, "", "gb18030", "4", true,
                  CharacterSet::kGb18030},
        RulesCase{"MariaUjis", MariaLiteralRules, "", "ujis", "3", true,
                  CharacterSet::kAsciiStandsAlone},
        RulesCase{"MariaLatin1", MariaLiteralRules, "", "latin1", "1", true,
                  CharacterSet::kAsciiStandsAlone},
        RulesCase{"MariaUnknownSet", MariaLiteralRules, "", "ucs2", "2", true, CharacterSet::kUnknown},
        RulesCase{"MariaLengthUnknown", MariaLiteralRules, "", "", "", true,
                  CharacterSet::kUnknown}),
    [](const testing::TestParamInfo<RulesCase>& info) { return info.param.name; });

}  // namespace
