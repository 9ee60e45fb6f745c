#pragma once
// The target opened and locked against the other tool runs that write it. The lock
// (flock, exclusive) is held from the open until the descriptor is closed, after the commit;
// it lives on the open file, so no lock file is left behind. How the lock and the stop
// requests fit together: doc/design.md, "Failures".

#include <string>

#include "base/io_status.h"
#include "base/unique_fd.h"
#include "download/target_path.h"
#include "download/write_control.h"

enum class LockOutcome {
  kLocked,   // `fd` is the file that the name names, open and locked
  kMissing,  // no file has the name, and the options do not create one
  kStopped,  // the run asked to stop before the lock was taken
  kFailed,   // the open failed: `failure` says why
};

struct LockedTarget {
  LockOutcome outcome = LockOutcome::kFailed;
  UniqueFd fd;
  bool created = false;  // this run created the file
  // Where the name led (target_path.h): the directory and the name there of the file
  // locked, or of the missing one, for kLocked and kMissing.
  TargetPlace place;
  IoStatus failure;
};

struct TargetOpening {
  bool append = false;          // every write goes to the end of the file (O_APPEND)
  bool create_missing = false;  // a missing file is created, as any new file (0666, umask)
};

// Opens the file that `name` leads to for writing and locks it, waiting while another run holds it
// (`control` hears of it once and may stop the wait, or give it up: the open then fails with
// ETIMEDOUT). When, once locked, the name no longer names the locked file (a replace renamed
// a new file over it, or a failed run removed the file it had created), the name is opened
// again. On a file system without locks the file is written unlocked, as before locks
// existed. The rules of a shared directory (shared_directory.h) refuse a link, a file or a
// FIFO of another user there, and a file with other names, before anything is opened for
// writing: kFailed with the refusal (kOtherUsersLink, kOtherUsersEntry, kOtherNames). A
// failure of the directory itself names the directory (IoStatus::directory()).
LockedTarget OpenLocked(const std::string& name, const TargetOpening& opening,
                        WriteControl& control);
