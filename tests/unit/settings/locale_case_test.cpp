// Section and key names compared without regard to the letter case of the user's
// character set: byte by byte in a single-byte code page, character by character in UTF-8;
// the ASCII letters as in every locale.

#include "settings/locale_case.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "unit/unit_test_support.h"

namespace {

struct CaseCase {
  std::string a;
  std::string b;
  bool equal;
};

struct LocaleCases {
  const char* locale;
  std::vector<CaseCase> cases;
};

void PrintTo(const LocaleCases& c, std::ostream* os) { *os << c.locale; }

class LocaleCaseTest : public testing::TestWithParam<LocaleCases> {};

TEST_P(LocaleCaseTest, NamesEqualIgnoringTheLocalesLetterCase) {
  unit::ScopedLocale locale(GetParam().locale);
  if (!locale.ok()) GTEST_SKIP() << "locale " << GetParam().locale << " is not installed";
  for (const CaseCase& c : GetParam().cases) {
    EXPECT_EQ(EqualIgnoringLocaleCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(EqualIgnoringLocaleCase(c.b, c.a), c.equal) << c.b << " / " << c.a;
  }
}

// Names of ASCII letters, digits and signs compare alike in every locale.
const std::vector<CaseCase> kAscii = {
    {"GETFIR1", "getfir1", true}, {"Id-Stamm", "ID-STAMM", true}, {"sql001", "SQL001", true},
    {"A", "B", false},            {"ab", "abc", false},           {"", "", true},
    {"a[", "A{", false},          {"@", "`", false},
};

std::vector<CaseCase> With(std::vector<CaseCase> cases) {
  cases.insert(cases.end(), kAscii.begin(), kAscii.end());
  return cases;
}

INSTANTIATE_TEST_SUITE_P(
    LocaleCase, LocaleCaseTest,
    testing::Values(
        LocaleCases{"de_DE.ISO-8859-1",
                    With({{"\xC4PFEL", "\xE4pfel", true},
                          {"\xC4pfel", "\xE4PFEL", true},
                          {"GR\xD6\xDF" "E", "gr\xF6\xDF" "e", true},
                          {"\xDC", "\xFC", true},
                          {"\xC4", "A", false},
                          {"\xE4", "a", false},
                          {"\xDF", "SS", false}})},
        LocaleCases{"de_DE.UTF-8",
                    With({{"\xC3\x84PFEL", "\xC3\xA4pfel", true},
                          {"\xC3\x84pfel", "\xC3\xA4PFEL", true},
                          {"GR\xC3\x96\xC3\x9F" "E", "gr\xC3\xB6\xC3\x9F" "e", true},
                          {"\xC3\x9C", "\xC3\xBC", true},
                          {"\xC3\x84", "A", false},
                          {"\xC3\x84", "\xC3\xA5", false},
                          // Bytes that are no UTF-8 stand for themselves.
                          {"\xC4PFEL", "\xC4pfel", true},
                          {"\xC4", "\xE4", false},
                          {"\xC4", "\xC3\x84", false},
                          {"\xC3", "\xC3\x84", false}})},
        // The C locale knows no letters beyond ASCII.
        LocaleCases{"C", With({{"\xC4PFEL", "\xE4pfel", false},
                               {"\xC3\x84", "\xC3\xA4", false},
                               {"\xC4PFEL", "\xC4pfel", true}})}),
    [](const testing::TestParamInfo<LocaleCases>& info) {
      std::string name = info.param.locale;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

}  // namespace
