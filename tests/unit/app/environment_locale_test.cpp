// The locale that the environment names: per category LC_ALL, else the category's own
// variable, else LANG, empty variables counting as unset; a name that cannot be loaded is
// found, whichever category names it, and refused with code 10.

#include "app/environment_locale.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/run_state.h"
#include "unit/capturing_console.h"

namespace {

// A name that no system has: the check below makes sure.
const std::string kMissing = "qq_ZZ.UTF-8";
// A second unavailable name, different from the first. It lets the order cases tell which
// category's name gets reported.
const std::string kMissingToo = "zz_QQ.ISO-8859-1";

// LC_ALL, each category variable and LANG. Every one of them is cleared for a case, so settings
// inherited from the test runner cannot decide any result.
const char* const kVariables[] = {
    "LC_ALL",       "LC_CTYPE",       "LC_NUMERIC",        "LC_TIME", "LC_COLLATE",
    "LC_MONETARY",  "LC_MESSAGES",    "LC_PAPER",          "LC_NAME", "LC_ADDRESS",
    "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION", "LANG",
};

// Sets exactly the given locale variables for the life of the object; the others are unset.
// The process's locale is put back afterwards.
class ScopedLocaleEnvironment {
 public:
  // Order matters here. The process locale is recorded first, then each listed variable is saved
  // if set and unset, and only then are the case's variables set.
  explicit ScopedLocaleEnvironment(const std::map<std::string, std::string>& variables) {
    const char* current = setlocale(LC_ALL, nullptr);
    // A null second argument makes setlocale only report the current locale. "C" is the fallback
    // if it reports nothing.
    locale_ = current != nullptr ? current : "C";
    for (const char* name : kVariables) {
      if (const char* value = std::getenv(name); value != nullptr) saved_[name] = value;
      unsetenv(name);
    }
    for (const auto& [name, value] : variables) setenv(name.c_str(), value.c_str(), 1);
  }
  // Clears every listed variable before restoring the saved ones, so variables the case added do
  // not survive. It then reapplies the recorded locale, because the test's setlocale(LC_ALL, "")
  // may have changed it.
  ~ScopedLocaleEnvironment() {
    for (const char* name : kVariables) unsetenv(name);
    for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
    setlocale(LC_ALL, locale_.c_str());
  }
  ScopedLocaleEnvironment(const ScopedLocaleEnvironment&) = delete;
  ScopedLocaleEnvironment& operator=(const ScopedLocaleEnvironment&) = delete;

 private:
  // Holds only the variables that were set beforehand. Those that were unset stay unset
  // afterwards.
  std::map<std::string, std::string> saved_;
  std::string locale_;
};

// Asks whether a locale name can be loaded for all categories. newlocale returns (locale_t)0 on
// failure, and a loaded locale is freed straight away, so the process locale is untouched.
bool Installed(const std::string& name) {
  locale_t locale = newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return false;
  freelocale(locale);
  return true;
}

class EnvironmentLocaleTest : public testing::Test {
 protected:
  // Every "missing" expectation relies on the two names really being absent, so their presence
  // fails the test rather than skipping it. de_DE.UTF-8 is only needed as an installed name, so
  // its absence skips the test.
  void SetUp() override {
    ASSERT_FALSE(Installed(kMissing)) << kMissing << " exists here";
    ASSERT_FALSE(Installed(kMissingToo)) << kMissingToo << " exists here";
    if (!Installed("de_DE.UTF-8")) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
  }
};

struct EnvironmentCase {
  const char* name;
  std::map<std::string, std::string> variables;
  // The name UnloadableLocale is expected to report, or nullopt when every category loads.
  std::optional<std::string> unloadable;
};

TEST_F(EnvironmentLocaleTest, FindsTheNameThatCannotBeLoadedAsTheCLibraryDoes) {
  // Every category gets its own variable set to "C", LC_ALL is left unset and LANG names a missing
  // locale. Since no category falls back to LANG, nothing is unloadable.
  std::map<std::string, std::string> every_category_c;
  for (const char* name : kVariables) every_category_c[name] = "C";
  every_category_c.erase("LC_ALL");
  every_category_c["LANG"] = kMissing;

  // When two categories name missing locales, the first case expects LC_CTYPE's name before
  // LC_TIME's. The last case expects LC_TIME's name before LC_COLLATE's.
  const std::vector<EnvironmentCase> cases = {
      {"NothingSet", {}, std::nullopt},
      {"AllEmpty", {{"LC_ALL", ""}, {"LANG", ""}, {"LC_TIME", ""}}, std::nullopt},
      {"LangInstalled", {{"LANG", "de_DE.UTF-8"}}, std::nullopt},
      {"LangInAnotherSpelling", {{"LANG", "de_DE.utf8"}}, std::nullopt},
      {"CUtf8", {{"LC_ALL", "C.UTF-8"}}, std::nullopt},
      {"Posix", {{"LC_ALL", "POSIX"}}, std::nullopt},
      {"LangMissing", {{"LANG", kMissing}}, kMissing},
      {"LcAllMissing", {{"LC_ALL", kMissing}, {"LANG", "de_DE.UTF-8"}}, kMissing},
      {"EmptyLcAllLeavesLang", {{"LC_ALL", ""}, {"LANG", kMissing}}, kMissing},
      {"LcAllOverridesAMissingLang", {{"LC_ALL", "C"}, {"LANG", kMissing}}, std::nullopt},
      {"LcAllOverridesAMissingCategory",
       {{"LC_ALL", "de_DE.UTF-8"}, {"LC_TIME", kMissing}},
       std::nullopt},
      {"OneCategoryMissing", {{"LANG", "de_DE.UTF-8"}, {"LC_TIME", kMissing}}, kMissing},
      {"OneCategoryMissingWithoutLang", {{"LC_NUMERIC", kMissing}}, kMissing},
      {"MessagesMissing", {{"LC_MESSAGES", kMissing}}, kMissing},
      {"PaperMissing", {{"LC_PAPER", kMissing}}, kMissing},
      {"IdentificationMissing", {{"LC_IDENTIFICATION", kMissing}}, kMissing},
      {"EmptyCategoryLeavesLang", {{"LANG", "de_DE.UTF-8"}, {"LC_NUMERIC", ""}}, std::nullopt},
      {"EmptyCategoryLeavesAMissingLang", {{"LANG", kMissing}, {"LC_CTYPE", ""}}, kMissing},
      // LANG stands in only for the categories that have no variable of their own.
      {"EveryCategorySetLangUnused", every_category_c, std::nullopt},
      {"FirstCategoryNamed", {{"LC_TIME", kMissingToo}, {"LC_CTYPE", kMissing}}, kMissing},
      {"LaterCategoryNamed", {{"LC_TIME", kMissingToo}, {"LC_COLLATE", kMissing}}, kMissingToo},
  };
  // Each case gets its own scope, so its environment and the process locale are restored before
  // the next case.
  for (const EnvironmentCase& c : cases) {
    ScopedLocaleEnvironment environment(c.variables);
    const std::optional<NamedLocale> found = UnloadableLocale();
    EXPECT_EQ(found ? std::optional<std::string>(found->name) : std::nullopt, c.unloadable)
        << c.name;
    // The C library's own verdict on the same environment.
    EXPECT_EQ(setlocale(LC_ALL, "") == nullptr, c.unloadable.has_value()) << c.name;
  }
}

// CheckLocale returns 10. The console gets a short line with just the name, while failure_reason
// also names the variable and how to list installed locales.
TEST_F(EnvironmentLocaleTest, RefusalNamesTheLocaleAndEndsWithTen) {
  ScopedLocaleEnvironment environment({{"LANG", "de_DE.UTF-8"}, {"LC_COLLATE", kMissing}});
  unit::CapturingConsole console;
  RunState state;
  state.console = &console;
  EXPECT_EQ(CheckLocale(state), 10);
  EXPECT_EQ(console.Text(), "Gebietsschema nicht verfuegbar: " + kMissing + "\n");
  // The reason names the variable that named it.
  EXPECT_EQ(state.failure_reason, "Gebietsschema " + kMissing +
                                     " aus LC_COLLATE ist nicht installiert (locale -a nennt "
                                     "die installierten)");
}

TEST_F(EnvironmentLocaleTest, ReasonNamesTheVariableThatNamedTheLocale) {
  // LC_ALL is reported even though LC_TIME is set. An empty LC_TIME counts as unset, so the name
  // comes from LANG.
  const struct {
    std::map<std::string, std::string> variables;
    const char* variable;
  } cases[] = {
      {{{"LC_ALL", kMissing}, {"LC_TIME", "C"}}, "LC_ALL"},
      {{{"LC_TIME", kMissing}}, "LC_TIME"},
      {{{"LANG", kMissing}, {"LC_TIME", ""}}, "LANG"},
  };
  for (const auto& c : cases) {
    ScopedLocaleEnvironment environment(c.variables);
    const std::optional<NamedLocale> found = UnloadableLocale();
    ASSERT_TRUE(found) << c.variable;
    EXPECT_EQ(found->variable, c.variable);
    EXPECT_EQ(found->name, kMissing);
  }
}

// With every category loadable, CheckLocale returns 0 and writes nothing to the console.
TEST_F(EnvironmentLocaleTest, LoadableLocaleGoesOnWithoutAWord) {
  ScopedLocaleEnvironment environment({{"LANG", "de_DE.UTF-8"}, {"LC_NUMERIC", "C"}});
  unit::CapturingConsole console;
  RunState state;
  state.console = &console;
  EXPECT_EQ(CheckLocale(state), 0);
  EXPECT_EQ(console.Text(), "");
}

}  // namespace
