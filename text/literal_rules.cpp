#include "text/literal_rules.h"

#include <string>
#include <vector>

#include "base/ascii_case.h"

namespace {

struct NamedSet {
  const char* name;
  CharacterSet set;
};

// The set that the server calls `name`, whose longest character has `max_length` bytes:
// one of `checked`, whose characters may carry an ASCII byte after their first byte; or a
// set in which every byte below 0x80 is a character of its own, a set of one-byte
// characters or one whose name begins with a prefix of `ascii_stands_alone`; or unknown.
CharacterSet SetByName(std::string_view name, std::string_view max_length,
                       const std::vector<NamedSet>& checked,
                       const std::vector<const char*>& ascii_stands_alone) {
  for (const NamedSet& named : checked) {
    if (EqualIgnoringAsciiCase(name, named.name)) return named.set;
  }
  if (max_length == "1") return CharacterSet::kAsciiStandsAlone;
  const std::string upper = AsciiUpper(std::string(name));
  for (const char* prefix : ascii_stands_alone) {
    if (upper.rfind(prefix, 0) == 0) return CharacterSet::kAsciiStandsAlone;
  }
  return CharacterSet::kUnknown;
}

}  // namespace

LiteralRules UnknownLiteralRules() { return {true, CharacterSet::kUnknown, ""}; }

LiteralRules PostgresLiteralRules(std::string_view standard_conforming_strings,
                                  std::string_view client_encoding, std::string_view max_length) {
  // Multi-byte characters of the EUC sets, UTF-8 and MULE_INTERNAL are bytes of 0x80 and
  // above only.
  const CharacterSet set = SetByName(client_encoding, max_length,
                                     {{"BIG5", CharacterSet::kBig5},
                                      {"SJIS", CharacterSet::kShiftJis},
                                      {"SHIFT_JIS_2004", CharacterSet::kShiftJis},
                                      {"GBK", CharacterSet::kGbk},
                                      {"GB18030", CharacterSet::kGb18030},
                                      {"UHC", CharacterSet::kUhc},
                                      {"JOHAB", CharacterSet::kJohab}},
                                     {"UTF8", "EUC_", "MULE_INTERNAL"});
  return {standard_conforming_strings != "on", set, std::string(client_encoding)};
}

LiteralRules MariaLiteralRules(std::string_view sql_mode, std::string_view character_set_client,
                               std::string_view max_length) {
  // In the multi-byte sets not named here no character holds a quote or a backslash after
  // its first byte.
  const CharacterSet set = SetByName(character_set_client, max_length,
                                     {{"big5", CharacterSet::kBig5},
                                      {"sjis", CharacterSet::kShiftJis},
                                      {"cp932", CharacterSet::kShiftJis},
                                      {"gbk", CharacterSet::kGbk},
                                      {"gb18030", CharacterSet::kGb18030}},
                                     {"UTF8", "UJIS", "EUCJPMS", "EUCKR", "GB2312"});
  const bool escapes = sql_mode.find("NO_BACKSLASH_ESCAPES") == std::string_view::npos;
  return {escapes, set, std::string(character_set_client)};
}
