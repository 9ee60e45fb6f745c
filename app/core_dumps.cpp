/*
 * Unless QUARNELSTROBEX_CORE_DUMP is exactly "1", clears the dumpable flag and sets the soft core
 * size limit to 0, leaving the hard limit as it was.
 */
#include "app/core_dumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

#include <cstdlib>
#include <string_view>

void KeepOutOfCoreDumps() {
  const char* wanted = std::getenv("QUARNELSTROBEX_CORE_DUMP");
  if (wanted != nullptr && std::string_view(wanted) == "1") return;
  // Neither call refuses to lower what it sets.
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  struct rlimit limit {};
  if (getrlimit(RLIMIT_CORE, &limit) == 0) {
    limit.rlim_cur = 0;
    setrlimit(RLIMIT_CORE, &limit);
  }
}
