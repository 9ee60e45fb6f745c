#include "download/append_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include "base/regular_file.h"
#include "download/record_writer.h"
#include "download/target_lock.h"

namespace {

// Takes this run's records off the regular target again, which held `found` bytes once
// locked: a target this run created goes, any other is cut back. No other run writes while
// the lock holds, and the name still names this file.
IoStatus Undo(const LockedTarget& locked, off_t found) {
  const std::string& target = locked.place.path;
  const int fd = locked.fd.get();
  IoStatus removed;
  if (locked.created) {
    if (::unlinkat(locked.place.directory.get(), locked.place.base.c_str(), 0) == 0) {
      return IoStatus();
    }
    // A file that stays where none was is not as it was, even with its records cut off.
    removed = ErrnoStatus(target, "unlinkat");
  }
  if (::ftruncate(fd, found) != 0) return ErrnoStatus(target, "ftruncate");
  if (IoStatus synced = SyncIfRegular(fd, target); !synced.ok()) return synced;
  return removed;
}

}  // namespace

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
    // A target that could not be brought back is no longer as it was: the append fails with
    // the reason of the undo, also when it was stopped.
    if (IoStatus undone = Undo(locked, found); !undone.ok()) {
      result = WriteResult::Failed(std::move(undone));
    }
  }
  if (const int error = locked.fd.Close(); error != 0 && result.written()) {
    result = WriteResult::Failed(IoStatus::PosixError(target, "close", error));
  }
  return result;
}
