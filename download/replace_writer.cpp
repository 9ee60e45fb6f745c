#include "download/replace_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "download/in_place_writer.h"
#include "download/new_file.h"
#include "download/record_writer.h"
#include "download/target_lock.h"
#include "download/target_path.h"

namespace {

mode_t CreationMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

void SyncDirectory(const std::string& directory) {
  const UniqueFd fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) ::fsync(fd.get());
}

// Puts the complete new file in the target's place: over the locked old target, or under
// the name of a missing one. A target that another run created meanwhile is locked first.
WriteResult Commit(NewFile& fresh, const std::string& target, LockedTarget& old,
                   WriteControl& control) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (old.outcome == LockOutcome::kLocked) return WriteResult::From(fresh.RenameOverTarget());
    IoStatus linked = fresh.LinkAsTarget();
    if (linked.ok() || linked.error() != EEXIST) return WriteResult::From(std::move(linked));
    old = OpenLocked(target, {}, control);
    if (old.outcome == LockOutcome::kStopped) return WriteResult::Stopped();
    if (old.outcome == LockOutcome::kFailed) return WriteResult::Failed(old.failure);
  }
  return WriteResult::Failed(IoStatus::PosixError(target, "link", EEXIST));
}

}  // namespace

WriteResult Replace(const std::string& target, LineSource& lines, WriteControl& control) {
  LockedTarget old = OpenLocked(target, {}, control);
  if (old.outcome == LockOutcome::kStopped) return WriteResult::Stopped();
  if (old.outcome == LockOutcome::kFailed) return WriteResult::Failed(old.failure);
  const bool exists = old.outcome == LockOutcome::kLocked;
  struct stat st {};
  if (exists && ::fstat(old.fd.get(), &st) != 0) {
    return WriteResult::Failed(ErrnoStatus(target, "fstat"));
  }
  if (exists && !S_ISREG(st.st_mode)) return WriteRecords(old.fd.get(), target, lines, &control);

  NewFile fresh(target);
  if (IoStatus created = fresh.Create(); !created.ok()) {
    if (exists && (created.error() == EACCES || created.error() == EPERM)) {
      return WriteInPlace(old.fd.get(), target, lines, control);
    }
    return WriteResult::Failed(std::move(created));
  }
  // An owner or group that this user may not give stays this user's.
  if (exists) (void)::fchown(fresh.fd(), st.st_uid, st.st_gid);
  if (::fchmod(fresh.fd(), exists ? (st.st_mode & 07777) : CreationMode()) != 0) {
    return WriteResult::Failed(ErrnoStatus(target, "fchmod"));
  }
  WriteResult result = WriteRecords(fresh.fd(), target, lines, &control);
  if (!result.written()) return result;
  if (IoStatus synced = SyncIfRegular(fresh.fd(), target); !synced.ok()) {
    return WriteResult::Failed(std::move(synced));
  }
  result = Commit(fresh, target, old, control);
  if (result.written()) SyncDirectory(DirectoryOf(target));
  return result;
}
