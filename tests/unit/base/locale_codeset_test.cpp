// The one rule for text that reads as UTF-8: UTF-8 itself and ASCII, the character set of
// the C and POSIX locales; every single-byte code page is converted.

#include "base/locale_codeset.h"

#include <gtest/gtest.h>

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

TEST(LocaleCodeset, NamesTheCharacterSetOfTheLocale) {
  const struct {
    const char* locale;
    const char* codeset;
  } cases[] = {{"C", "ANSI_X3.4-1968"}, {"de_DE.UTF-8", "UTF-8"}, {"de_DE", "ISO-8859-1"}};
  for (const auto& c : cases) {
    unit::ScopedLocale locale(c.locale);
    if (!locale.ok()) continue;
    EXPECT_EQ(LocaleCodeset(), c.codeset) << c.locale;
  }
}

}  // namespace
