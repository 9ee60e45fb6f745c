#include "base/locale_codeset.h"

#include <langinfo.h>

std::string LocaleCodeset() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset == nullptr ? std::string() : std::string(codeset);
}

bool ReadsAsUtf8(std::string_view codeset) {
  // An unnamed character set is taken as UTF-8, the common case.
  return codeset.empty() || codeset == "UTF-8" || codeset == "ANSI_X3.4-1968";
}
