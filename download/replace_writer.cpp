#include "download/replace_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "download/in_place_writer.h"
#include "download/new_file.h"
#include "download/record_writer.h"
#include "download/target_lock.h"

namespace {

mode_t CreationMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Puts the rename on the disk, after the commit. Its failure is ignored: the target holds
// the new content already and keeps it unless the machine itself goes down before the
// directory reaches the disk, so no exit code could tell more truly than success (6 would
// say that the old content stays). A directory that this user may write but not read, or a
// file system that syncs no directories, refuses the open or the fsync every time.
void SyncDirectory(const TargetPlace& place) {
  const UniqueFd fd(::openat(place.directory.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) ::fsync(fd.get());
}

// Gives the new file the old target's owner, group and permission bits. An owner that this
// user may not give leaves the file this user's, who could write the old one; a group that
// it may not give leaves the file in this user's group, which then gets no more than the
// others had, so that nobody reads the new file who could not read the old one.
IoStatus TakeOwnership(int fd, const std::string& target, const struct stat& old) {
  mode_t mode = old.st_mode & 07777;
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
    if (errno != EPERM) return ErrnoStatus(target, "fchown");
    if (::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
      if (errno != EPERM) return ErrnoStatus(target, "fchown");
      mode = (mode & ~(S_IRWXG | S_ISGID)) | ((mode & S_IRWXO) << 3);
    }
  }
  if (::fchmod(fd, mode) != 0) return ErrnoStatus(target, "fchmod");
  return IoStatus();
}

// How often a missing target that another run creates before the link is locked and
// tried again, before the commit fails with EEXIST.
constexpr int kCommitAttempts = 100;

// Puts the complete new file in the target's place: over the locked old target, or under
// the name of a missing one. A target that another run created meanwhile is locked first;
// a name that leads elsewhere meanwhile (a link, another directory) is left alone.
WriteResult Commit(NewFile& fresh, const std::string& target, LockedTarget& old,
                   WriteControl& control) {
  for (int attempt = 0; attempt < kCommitAttempts; ++attempt) {
    if (old.outcome == LockOutcome::kLocked) return WriteResult::From(fresh.RenameOverTarget());
    IoStatus linked = fresh.LinkAsTarget();
    if (linked.ok() || linked.error() != EEXIST) return WriteResult::From(std::move(linked));
    old = OpenLocked(target, {}, control);
    if (old.outcome == LockOutcome::kStopped) return WriteResult::Stopped();
    if (old.outcome == LockOutcome::kFailed) return WriteResult::Failed(old.failure);
    if (!fresh.IsBeside(old.place)) {
      return WriteResult::Failed(IoStatus::PosixError(target, "open", ELOOP));
    }
  }
  return WriteResult::Failed(IoStatus::PosixError(target, "link", EEXIST));
}

}  // namespace

WriteResult Replace(const std::string& name, LineSource& lines, WriteControl& control) {
  LockedTarget old = OpenLocked(name, {}, control);
  if (old.outcome == LockOutcome::kStopped) return WriteResult::Stopped();
  if (old.outcome == LockOutcome::kFailed) return WriteResult::Failed(old.failure);
  const std::string target = old.place.path;
  const bool exists = old.outcome == LockOutcome::kLocked;
  struct stat st {};
  if (exists && ::fstat(old.fd.get(), &st) != 0) {
    return WriteResult::Failed(ErrnoStatus(target, "fstat"));
  }
  if (exists && !S_ISREG(st.st_mode)) {
    // A FIFO or device takes the records as they come: nothing to undo, nothing to commit.
    const WriteResult sent = WriteRecords(old.fd.get(), target, lines, &control);
    return !sent.written() || control.BeginCommit() ? sent : WriteResult::Stopped();
  }

  // A hidden file of this target that no run holds open was left by a run that was killed.
  if (exists) RemoveStaleHiddenFiles(old.place);
  NewFile fresh(old.place);
  if (IoStatus created = fresh.Create(); !created.ok()) {
    if (exists && (created.error() == EACCES || created.error() == EPERM)) {
      return WriteInPlace(old.fd.get(), target, lines, control);
    }
    return WriteResult::Failed(std::move(created));
  }
  const IoStatus owned =
      exists ? TakeOwnership(fresh.fd(), target, st)
             : (::fchmod(fresh.fd(), CreationMode()) == 0 ? IoStatus()
                                                          : ErrnoStatus(target, "fchmod"));
  if (!owned.ok()) return WriteResult::Failed(owned);
  WriteResult result = WriteRecords(fresh.fd(), target, lines, &control);
  if (!result.written()) return result;
  if (IoStatus synced = SyncIfRegular(fresh.fd(), target); !synced.ok()) {
    return WriteResult::Failed(std::move(synced));
  }
  if (!control.BeginCommit()) return WriteResult::Stopped();
  result = Commit(fresh, target, old, control);
  if (result.written()) SyncDirectory(old.place);
  return result;
}
