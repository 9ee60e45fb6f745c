/*
 * Finds a locale that the environment names but the C library cannot load, and turns it into exit
 * 10 with a printed message and a kept reason.
 */
#include "app/environment_locale.h"

#include <locale.h>

#include <cstdlib>

#include "app/console.h"
#include "app/exit_codes.h"
#include "app/failure_reason.h"
#include "app/run_state.h"

namespace {

struct Category {
  const char* variable;
  int mask;
};

// Every category of glibc's locales.
constexpr Category kCategories[] = {
    {"LC_CTYPE", LC_CTYPE_MASK},
    {"LC_NUMERIC", LC_NUMERIC_MASK},
    {"LC_TIME", LC_TIME_MASK},
    {"LC_COLLATE", LC_COLLATE_MASK},
    {"LC_MONETARY", LC_MONETARY_MASK},
    {"LC_MESSAGES", LC_MESSAGES_MASK},
    {"LC_PAPER", LC_PAPER_MASK},
    {"LC_NAME", LC_NAME_MASK},
    {"LC_ADDRESS", LC_ADDRESS_MASK},
    {"LC_TELEPHONE", LC_TELEPHONE_MASK},
    {"LC_MEASUREMENT", LC_MEASUREMENT_MASK},
    {"LC_IDENTIFICATION", LC_IDENTIFICATION_MASK},
};

const char* Set(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

}  // namespace

std::optional<NamedLocale> UnloadableLocale() {
  for (const Category& category : kCategories) {
    // LC_ALL is read again for each category and, when set, decides every one, so an unloadable
    // LC_ALL is reported for LC_CTYPE, the first category.
    const char* variable = "LC_ALL";
    const char* name = Set(variable);
    if (name == nullptr) name = Set(variable = category.variable);
    if (name == nullptr) name = Set(variable = "LANG");
    // A category with none of the three variables set uses the C locale and has nothing to check.
    if (name == nullptr) continue;
    // Loaded apart from the process's locale, which stays as it is.
    locale_t locale = newlocale(category.mask, name, static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0)) return NamedLocale{variable, name};
    freelocale(locale);
  }
  return std::nullopt;
}

int CheckLocale(RunState& state) {
  const std::optional<NamedLocale> locale = UnloadableLocale();
  if (!locale) return 0;
  SetFailureReason(state, "Gebietsschema " + locale->name + " aus " + locale->variable +
                              " ist nicht installiert (locale -a nennt die installierten)");
  state.console->Write("Gebietsschema nicht verfuegbar: " + locale->name + "\n");
  return kExitLocaleUnavailable;
}
