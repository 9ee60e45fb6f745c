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
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Puts the complete new file in the target's place: over the locked old target, or under
// the name of a missing one. A target that another run created meanwhile is locked first.
WriteResult Commit(NewFile& fresh, const std::string& target, LockedTarget& old,
                   WriteControl& control) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (old.fd.valid())
      return fresh.RenameOverTarget() ? WriteResult::kWritten : WriteResult::kFailed;
    if (fresh.LinkAsTarget()) return WriteResult::kWritten;
    if (errno != EEXIST) return WriteResult::kFailed;
    old = OpenLocked(target, 0, false, 0, control);
    if (old.result == WriteResult::kStopped) return WriteResult::kStopped;
    if (old.result == WriteResult::kFailed && old.error != ENOENT) return WriteResult::kFailed;
  }
  return WriteResult::kFailed;
}

}  // namespace

WriteResult Replace(const std::string& target, LineSource& lines, WriteControl& control) {
  LockedTarget old = OpenLocked(target, 0, false, 0, control);
  if (old.result == WriteResult::kStopped) return old.result;
  const bool exists = old.result == WriteResult::kWritten;
  if (!exists && old.error != ENOENT) return WriteResult::kFailed;
  struct stat st {};
  if (exists && ::fstat(old.fd.get(), &st) != 0) return WriteResult::kFailed;
  if (exists && !S_ISREG(st.st_mode)) return WriteRecords(old.fd.get(), lines, &control);

  NewFile fresh(target, 0600);
  if (!fresh.valid()) {
    if (exists && (errno == EACCES || errno == EPERM)) {
      return WriteInPlace(old.fd.get(), lines, control);
    }
    return WriteResult::kFailed;
  }
  // An owner or group that this user may not give stays this user's.
  if (exists) (void)::fchown(fresh.fd(), st.st_uid, st.st_gid);
  if (::fchmod(fresh.fd(), exists ? (st.st_mode & 07777) : CreationMode()) != 0) {
    return WriteResult::kFailed;
  }
  WriteResult result = WriteRecords(fresh.fd(), lines, &control);
  if (result != WriteResult::kWritten) return result;
  if (!SyncIfRegular(fresh.fd())) return WriteResult::kFailed;
  result = Commit(fresh, target, old, control);
  if (result == WriteResult::kWritten) SyncDirectory(DirectoryOf(target));
  return result;
}
