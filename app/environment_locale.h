#pragma once
// The locale that the environment names, by the C library's order for each category:
// LC_ALL, else the category's own variable (LC_NUMERIC, LC_TIME, ...), else LANG, an empty
// variable counting as unset. A named locale that cannot be loaded ends the run before
// anything is read: the C library would fall back to the C locale, and decimal separators,
// dates and the sort order would change without a word. Nothing named is the C locale.

#include <optional>
#include <string>

struct RunState;

// A locale as the environment names it.
struct NamedLocale {
  std::string variable;  // the variable that names it: LC_ALL, LC_TIME, ..., LANG
  std::string name;
};

// The first locale, in the order of the categories from LC_CTYPE on, that the environment
// names for a category and that cannot be loaded for it; nothing when every category loads.
std::optional<NamedLocale> UnloadableLocale();

// 0, or 10 after printing which locale is not available and keeping the reason.
int CheckLocale(RunState& state);
