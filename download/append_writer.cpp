#include "download/append_writer.h"

#include <unistd.h>

#include "base/regular_file.h"
#include "download/record_writer.h"
#include "download/target_lock.h"

WriteResult Append(const std::string& name, LineSource& lines, WriteControl& control) {
  LockedTarget locked = OpenLocked(name, {.append = true, .create_missing = true}, control);
  if (locked.outcome == LockOutcome::kStopped) return WriteResult::Stopped();
  if (locked.outcome != LockOutcome::kLocked) return WriteResult::Failed(locked.failure);
  const std::string& target = locked.place.path;
  const int fd = locked.fd.get();
  // The length found once locked, to cut a regular target back to; -1 for another file.
  const off_t found = IsRegularFile(fd) ? ::lseek(fd, 0, SEEK_END) : -1;
  WriteResult result = WriteRecords(fd, target, lines, &control);
  if (result.written()) {
    result = control.BeginCommit() ? WriteResult::From(SyncIfRegular(fd, target))
                                   : WriteResult::Stopped();
  }
  if (!result.written() && found >= 0) {
    // No other run writes while the lock holds, and the name still names this file.
    if (locked.created) {
      ::unlinkat(locked.place.directory.get(), locked.place.base.c_str(), 0);
    } else if (::ftruncate(fd, found) == 0) {
      (void)SyncIfRegular(fd, target);
    }
  }
  if (const int error = locked.fd.Close(); error != 0 && result.written()) {
    result = WriteResult::Failed(IoStatus::PosixError(target, "close", error));
  }
  return result;
}
