#include "app/environment_locale.h"

#include <locale.h>

#include <cstdlib>

#include "app/console.h"
#include "app/exit_codes.h"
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

std::optional<std::string> UnloadableLocaleName() {
  for (const Category& category : kCategories) {
    const char* name = Set("LC_ALL");
    if (name == nullptr) name = Set(category.variable);
    if (name == nullptr) name = Set("LANG");
    if (name == nullptr) continue;
    // Loaded apart from the process's locale, which stays as it is.
    locale_t locale = newlocale(category.mask, name, static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0)) return std::string(name);
    freelocale(locale);
  }
  return std::nullopt;
}

int CheckLocale(RunState& state) {
  const std::optional<std::string> name = UnloadableLocaleName();
  if (!name) return 0;
  state.console->Write("Gebietsschema nicht verfuegbar: " + *name + "\n");
  return kExitLocaleUnavailable;
}
