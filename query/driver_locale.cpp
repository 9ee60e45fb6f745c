#include "query/driver_locale.h"

namespace {

// The user's locale with the numeric conventions of "C"; made once, kept for the process.
locale_t DriverLocale() {
  static const locale_t locale = [] {
    locale_t base = duplocale(LC_GLOBAL_LOCALE);
    locale_t numeric_c = newlocale(LC_NUMERIC_MASK, "C", base);
    return numeric_c != static_cast<locale_t>(0) ? numeric_c : base;
  }();
  return locale;
}

}  // namespace

DriverLocaleScope::DriverLocaleScope() : previous_(uselocale(DriverLocale())) {}

DriverLocaleScope::~DriverLocaleScope() { uselocale(previous_); }
