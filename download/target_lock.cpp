#include "download/target_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "base/fd_path.h"
#include "download/shared_directory.h"

namespace {

// How often a waiting run looks whether the lock is free and whether it is to stop.
constexpr auto kLockPoll = std::chrono::milliseconds(10);
// How often a name that is missing to the open and there to the create is tried again (a
// file that comes and goes), and a name that turns into a link between its walk and its
// open is walked again (a link planted in between), before the open fails with ELOOP:
// enough for any race of honest runs, a bound for one that is forced.
constexpr int kOpenAttempts = 100;
constexpr int kWalkAttempts = 100;

// Opens the target of `place`, creating it when the opening allows; `created` tells which
// happened. -1 with `failure` set: a failure of the directory names the directory, ELOOP
// when the name is a symbolic link (again), a refusal by the rules of a shared directory
// (kOtherUsersEntry, kOtherNames) for a file there.
// The entry is first taken without opening it (O_PATH) and looked at through that
// descriptor, which is then opened itself: so a FIFO of another user is never opened for
// writing, which would let its reader go on, and the file checked is the file opened.
int OpenOrCreate(const TargetPlace& place, const TargetOpening& opening, bool& created,
                 IoStatus& failure) {
  const int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | (opening.append ? O_APPEND : 0);
  created = false;
  const std::string& path = place.path;
  const auto fail = [&](IoStatus status) {
    failure = std::move(status);
    return -1;
  };
  if (place.base.empty()) return fail(IoStatus::PosixError(path, "open", EISDIR));
  const int directory = place.directory.get();
  struct stat dir;
  if (::fstat(directory, &dir) != 0) {
    return fail(IoStatus::DirectoryError(DirectoryOf(path), "fstat", errno));
  }
  const char* base = place.base.c_str();
  // A name that is missing to the open and there to the create is a file that comes and
  // goes, or a link planted in between: a few tries.
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    const UniqueFd entry(::openat(directory, base, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (entry.valid()) {
      struct stat st;
      if (::fstat(entry.get(), &st) != 0) return fail(ErrnoStatus(path, "fstat"));
      if (S_ISLNK(st.st_mode)) return fail(IoStatus::PosixError(path, "open", ELOOP));
      if ((S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode)) && !MayUseEntry(dir, st.st_uid)) {
        return fail(IoStatus::Refused(path, "open", IoRefusal::kOtherUsersEntry));
      }
      if (HasOtherNames(dir, st)) {
        return fail(IoStatus::Refused(path, "open", IoRefusal::kOtherNames));
      }
      const int fd = ::open(FdPath(entry.get()).c_str(), flags);
      return fd >= 0 ? fd : fail(ErrnoStatus(path, "open"));
    }
    if (errno != ENOENT || !opening.create_missing) {
      // EACCES: the directory may not be searched.
      return fail(errno == EACCES ? IoStatus::DirectoryError(DirectoryOf(path), "open", errno)
                                  : ErrnoStatus(path, "open"));
    }
    const int fd = ::openat(directory, base, flags | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    if (fd >= 0) {
      created = true;
      return fd;
    }
    // Another run created it in between: open that one.
    if (errno == EEXIST) continue;
    // A new entry is the directory's: its permission, its file system's room or mode.
    return fail(IoStatus::DirectoryError(DirectoryOf(path), "open", errno));
  }
  return fail(IoStatus::PosixError(path, "open", ELOOP));
}

enum class Lock { kTaken, kStopped, kGivenUp, kUnsupported };

Lock TakeLock(int fd, WriteControl& control) {
  bool told = false;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Lock::kTaken;
    if (errno == EINTR) continue;
    // A file system without locks: the run writes as it did before locks existed.
    if (errno != EWOULDBLOCK) return Lock::kUnsupported;
    if (!told) {
      control.Waiting();
      told = true;
    }
    if (control.StopRequested()) return Lock::kStopped;
    if (!control.KeepWaiting()) return Lock::kGivenUp;
    std::this_thread::sleep_for(kLockPoll);
  }
}

// Whether the name of `place` itself, no link followed, is the open file `fd`.
bool NamesTheFile(const TargetPlace& place, int fd) {
  struct stat named;
  struct stat open;
  return ::fstatat(place.directory.get(), place.base.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         ::fstat(fd, &open) == 0 && named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

}  // namespace

LockedTarget OpenLocked(const std::string& name, const TargetOpening& opening,
                        WriteControl& control) {
  LockedTarget target;
  // A name that turns into a link between its resolution and its open is resolved again,
  // a few times.
  int relinked = 0;
  for (;;) {
    if (control.StopRequested()) {
      target.outcome = LockOutcome::kStopped;
      return target;
    }
    if (IoStatus resolved = ResolveTarget(name, target.place); !resolved.ok()) {
      target.outcome = LockOutcome::kFailed;
      target.failure = std::move(resolved);
      return target;
    }
    IoStatus failure;
    const int fd = OpenOrCreate(target.place, opening, target.created, failure);
    if (fd < 0) {
      // Opening a FIFO waits for its reader; a stop request interrupts that wait.
      if (failure.error() == EINTR) continue;
      if (failure.error() == ELOOP && ++relinked < kWalkAttempts) continue;
      target.outcome = failure.error() == ENOENT && !opening.create_missing ? LockOutcome::kMissing
                                                                            : LockOutcome::kFailed;
      target.failure = std::move(failure);
      return target;
    }
    target.fd = UniqueFd(fd);
    const Lock lock = TakeLock(fd, control);
    if (lock == Lock::kStopped || lock == Lock::kGivenUp) {
      // A file created here that another run locked first holds that run's records now.
      // Nothing was written through the descriptor, so its close loses nothing.
      (void)target.fd.Close();
      if (lock == Lock::kGivenUp) {
        target.outcome = LockOutcome::kFailed;
        target.failure = IoStatus::PosixError(target.place.path, "flock", ETIMEDOUT);
      } else {
        target.outcome = LockOutcome::kStopped;
      }
      return target;
    }
    if (lock == Lock::kUnsupported || NamesTheFile(target.place, fd)) {
      target.outcome = LockOutcome::kLocked;
      return target;
    }
    // Another file has the name by now: it is opened anew, and this descriptor, through
    // which nothing was written, goes.
    (void)target.fd.Close();
  }
}
