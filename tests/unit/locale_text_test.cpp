// Console texts beyond ASCII are kept as UTF-8 and written in the character set of the
// locale: unchanged where it reads as UTF-8 (UTF-8 itself, and ASCII under C), converted
// for a single-byte code page.

#include "text/locale_text.h"

#include <gtest/gtest.h>

#include <string>

#include "unit_test_support.h"

namespace {

TEST(LocaleText, WrittenInTheCharacterSetOfTheLocale) {
  const std::string utf8 = "ausf\xC3\xBChrbar";
  const struct {
    const char* locale;
    std::string text;
  } cases[] = {{"C", utf8}, {"de_DE.UTF-8", utf8}, {"de_DE", "ausf\xFChrbar"}};
  for (const auto& c : cases) {
    unit::ScopedLocale locale(c.locale);
    if (!locale.ok()) continue;
    EXPECT_EQ(LocaleText(utf8), c.text) << c.locale;
  }
}

}  // namespace
