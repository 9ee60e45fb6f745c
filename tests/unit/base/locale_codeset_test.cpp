// The one rule for text that reads as UTF-8: UTF-8 itself and ASCII, the character set of
// the C and POSIX locales; every single-byte code page is converted.

#include "base/locale_codeset.h"

#include <gtest/gtest.h>

#include <string>

#include "unit/unit_test_support.h"

namespace {

TEST(LocaleCodeset, Utf8AndAsciiReadAsUtf8) {
  const struct {
    const char* codeset;
    bool utf8;
  } cases[] = {{"UTF-8", true},       {"ANSI_X3.4-1968", true}, {"", true},
               {"ISO-8859-1", false}, {"ISO-8859-15", false},   {"CP1252", false}};
  for (const auto& c : cases) EXPECT_EQ(ReadsAsUtf8(c.codeset), c.utf8) << c.codeset;
}

struct CodesetCase {
  const char* locale;
  const char* codeset;
};

void PrintTo(const CodesetCase& c, std::ostream* os) { *os << c.locale; }

class LocaleCodesetTest : public testing::TestWithParam<CodesetCase> {};

// Each locale is one that tools/setup.sh installs; a machine without it skips its case.
TEST_P(LocaleCodesetTest, NamesTheCharacterSetOfTheLocale) {
  unit::ScopedLocale locale(GetParam().locale);
  if (!locale.ok()) GTEST_SKIP() << "locale " << GetParam().locale << " is not installed";
  EXPECT_EQ(LocaleCodeset(), GetParam().codeset);
}

INSTANTIATE_TEST_SUITE_P(LocaleCodeset, LocaleCodesetTest,
                         testing::Values(CodesetCase{"C", "ANSI_X3.4-1968"},
                                         CodesetCase{"de_DE.UTF-8", "UTF-8"},
                                         CodesetCase{"de_DE", "ISO-8859-1"}),
                         [](const testing::TestParamInfo<CodesetCase>& info) {
                           return unit::TestNameOf(info.param.locale);
                         });

}  // namespace
