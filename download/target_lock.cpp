#include "download/target_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace {

// How often a waiting run looks whether the lock is free and whether it is to stop.
constexpr auto kLockPoll = std::chrono::milliseconds(10);

// Opens the file, creating it when `create` allows; `created` tells which happened.
int OpenOrCreate(const std::string& path, int flags, bool create, mode_t mode, bool& created) {
  created = false;
  // A name that is missing to the open and there to the create is a link that points
  // nowhere (the create does not follow it) or a file that comes and goes: a few tries.
  for (int attempt = 0; attempt < 100; ++attempt) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | flags);
    if (fd >= 0 || errno != ENOENT || !create) return fd;
    fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_CREAT | O_EXCL | flags, mode);
    if (fd >= 0) {
      created = true;
      return fd;
    }
    // Another run created it in between: open that one.
    if (errno != EEXIST) return -1;
  }
  errno = ELOOP;
  return -1;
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

bool NamesTheFile(const std::string& path, int fd) {
  struct stat named;
  struct stat open;
  return ::stat(path.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 &&
         named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

}  // namespace

LockedTarget OpenLocked(const std::string& path, int flags, bool create, mode_t mode,
                        WriteControl& control) {
  LockedTarget target;
  for (;;) {
    if (control.StopRequested()) {
      target.result = WriteResult::kStopped;
      return target;
    }
    const int fd = OpenOrCreate(path, flags, create, mode, target.created);
    if (fd < 0) {
      // Opening a FIFO waits for its reader; a stop request interrupts that wait.
      if (errno == EINTR) continue;
      target.error = errno;
      target.result = WriteResult::kFailed;
      return target;
    }
    target.fd = UniqueFd(fd);
    const Lock lock = TakeLock(fd, control);
    if (lock == Lock::kStopped || lock == Lock::kGivenUp) {
      // A file created here that another run locked first holds that run's records now.
      target.fd.Close();
      target.error = lock == Lock::kGivenUp ? ETIMEDOUT : 0;
      target.result = lock == Lock::kGivenUp ? WriteResult::kFailed : WriteResult::kStopped;
      return target;
    }
    if (lock == Lock::kUnsupported || NamesTheFile(path, fd)) {
      target.result = WriteResult::kWritten;
      return target;
    }
    target.fd.Close();
  }
}
