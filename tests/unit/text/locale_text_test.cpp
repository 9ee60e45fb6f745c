// Console texts beyond ASCII are kept as UTF-8 and written in the character set of the
// locale: unchanged where it reads as UTF-8 (UTF-8 itself, and ASCII under C), converted
// for a single-byte code page.

#include "text/locale_text.h"

#include <gtest/gtest.h>

#include <string>

#include "unit/unit_test_support.h"

namespace {

const std::string kUtf8 = "ausf\xC3\xBChrbar";

struct LocaleCase {
  const char* locale;
  std::string text;
};

void PrintTo(const LocaleCase& c, std::ostream* os) { *os << c.locale; }

class LocaleTextTest : public testing::TestWithParam<LocaleCase> {};

// Each locale is one that tools/setup.sh installs; a machine without it skips its case.
TEST_P(LocaleTextTest, WrittenInTheCharacterSetOfTheLocale) {
  unit::ScopedLocale locale(GetParam().locale);
  if (!locale.ok()) GTEST_SKIP() << "locale " << GetParam().locale << " is not installed";
  EXPECT_EQ(LocaleText(kUtf8), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(LocaleText, LocaleTextTest,
                         testing::Values(LocaleCase{"C", kUtf8}, LocaleCase{"de_DE.UTF-8", kUtf8},
                                         LocaleCase{"de_DE", "ausf\xFChrbar"}),
                         [](const testing::TestParamInfo<LocaleCase>& info) {
                           return unit::TestNameOf(info.param.locale);
                         });

}  // namespace
