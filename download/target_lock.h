#pragma once
// The target opened and locked against the other runs of the tool that write it. The lock
// (flock, exclusive) is held from the open until the descriptor is closed, after the commit;
// it lives on the open file, so no lock file is left behind.

#include <sys/types.h>

#include <string>

#include "download/unique_fd.h"
#include "download/write_control.h"

struct LockedTarget {
  WriteResult result = WriteResult::kFailed;
  UniqueFd fd;
  bool created = false;  // this run created the file (only with `create`)
  int error = 0;         // errno of the failed open
};

// Opens `path` (O_WRONLY and `flags`) and locks it, waiting while another run holds it
// (`control` hears of it once and may stop the wait, or give it up: the open then fails with
// errno ETIMEDOUT). When, once locked, the name no longer names the locked file (a replace
// renamed a new file over it, or a failed run removed the file it had created), the name is
// opened again. With `create` a missing file is created with `mode` (under the umask);
// without it a missing file fails with errno ENOENT.
LockedTarget OpenLocked(const std::string& path, int flags, bool create, mode_t mode,
                        WriteControl& control);
