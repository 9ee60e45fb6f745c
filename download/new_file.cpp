#include "download/new_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "base/fd_path.h"
#include "base/unnamed_file.h"

namespace {

constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr size_t kRandomLetters = 6;
// Hidden names drawn before the directory counts as full of them (EEXIST): 62^6 names make
// a second draw that meets an existing one rare already.
constexpr int kHiddenNameAttempts = 100;

// ".<name>." ahead of the random letters of a hidden name; the name is cut so that the whole
// stays within the file system's limit of 255 bytes per name.
std::string HiddenPrefix(const std::string& base) {
  std::string prefix(1, '.');
  prefix.append(base, 0, 200).push_back('.');
  return prefix;
}

// A hidden name of the target `base` with fresh random letters.
std::string RandomHiddenName(const std::string& base) {
  unsigned char random[kRandomLetters] = {};
  if (::getrandom(random, sizeof random, 0) != sizeof random) {
    for (unsigned char& byte : random) byte = static_cast<unsigned char>(std::rand());
  }
  std::string name = HiddenPrefix(base);
  for (unsigned char byte : random) name.push_back(kLetters[byte % (sizeof kLetters - 1)]);
  return name;
}

bool IsHiddenName(std::string_view name, const std::string& prefix) {
  if (name.size() != prefix.size() + kRandomLetters || !name.starts_with(prefix)) return false;
  return name.substr(prefix.size()).find_first_not_of(kLetters) == std::string_view::npos;
}

// How often, and how long apart, a run that makes a hidden file asks for the directory's
// lock while a stale-file check holds it, which takes a moment: then it goes on without.
constexpr int kGuardAttempts = 100;
constexpr useconds_t kGuardPoll = 10000;

// The directory `directory` opened for its lock (flock), held shared from before a hidden
// name is made until its file is locked: a stale-file check takes the lock exclusively, so
// that no hidden file that a run is still making can look like one left behind. Another
// process that keeps the lock exclusively longer keeps every check out too, so the file is
// then made without it; so it is where the directory cannot be read (no check can list it)
// or locked (no check can lock it or its files).
UniqueFd GuardAgainstStaleChecks(int directory) {
  UniqueFd guard(::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!guard.valid()) return guard;
  for (int attempt = 0; attempt < kGuardAttempts; ++attempt) {
    if (::flock(guard.get(), LOCK_SH | LOCK_NB) == 0) return guard;
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    ::usleep(kGuardPoll);
  }
  return UniqueFd();
}

// Removes `name` from `directory` when it is this user's regular file with one name that no
// process holds locked: a new file of a run that has ended.
void RemoveIfStale(int directory, const std::string& name) {
  const UniqueFd entry(::openat(directory, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat st;
  if (!entry.valid() || ::fstat(entry.get(), &st) != 0) return;
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1) return;
  // The lock wants an open file: for reading, or for writing where the bits allow only that.
  const int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  UniqueFd file(::open(FdPath(entry.get()).c_str(), O_RDONLY | flags));
  if (!file.valid()) file = UniqueFd(::open(FdPath(entry.get()).c_str(), O_WRONLY | flags));
  if (!file.valid() || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0) return;
  struct stat named;
  if (::fstatat(directory, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      named.st_dev == st.st_dev && named.st_ino == st.st_ino) {
    // One that cannot be removed waits for the next replace, as it waited for this one.
    ::unlinkat(directory, name.c_str(), 0);
  }
}

}  // namespace

NewFile::NewFile(const TargetPlace& place)
    : walked_(place.directory.get()), base_(place.base), path_(place.path) {}

NewFile::~NewFile() {
  // A hidden file that cannot be removed now has one name and no lock: the next replace of
  // the target removes it (RemoveStaleHiddenFiles).
  if (!hidden_.empty()) ::unlinkat(directory_.get(), hidden_.c_str(), 0);
}

std::string NewFile::PathOf(const std::string& entry) const {
  return DirectoryOf(path_) + "/" + entry;
}

IoStatus NewFile::Create() {
  directory_ = UniqueFd(::fcntl(walked_, F_DUPFD_CLOEXEC, 0));
  if (!directory_.valid()) return ErrnoStatus(DirectoryOf(path_), "fcntl");
  fd_ = UniqueFd(::openat(directory_.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  // A file without a name is locked before the hidden name that it may get later; a hidden
  // file is made and locked while the directory's lock keeps stale-file checks out.
  UniqueFd guard;
  if (!fd_.valid()) {
    if (!UnnamedFilesUnsupported(errno)) {
      return IoStatus::DirectoryError(DirectoryOf(path_), "open", errno);
    }
    guard = GuardAgainstStaleChecks(directory_.get());
    if (IoStatus created = CreateHidden(); !created.ok()) return created;
  }
  // Only a file system without locks refuses it; its stale files are then never removed.
  (void)::flock(fd_.get(), LOCK_EX | LOCK_NB);
  return IoStatus();
}

IoStatus NewFile::CreateHidden() {
  for (int attempt = 0; attempt < kHiddenNameAttempts; ++attempt) {
    std::string name = RandomHiddenName(base_);
    fd_ = UniqueFd(::openat(directory_.get(), name.c_str(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd_.valid()) {
      hidden_ = std::move(name);
      return IoStatus();
    }
    // A new entry is the directory's: its permission, its file system's room or mode.
    if (errno != EEXIST) return IoStatus::DirectoryError(DirectoryOf(path_), "open", errno);
  }
  return IoStatus::PosixError(PathOf(HiddenPrefix(base_) + "XXXXXX"), "open", EEXIST);
}

bool NewFile::IsBeside(const TargetPlace& place) const {
  struct stat ours;
  struct stat theirs;
  return place.base == base_ && ::fstat(directory_.get(), &ours) == 0 &&
         ::fstat(place.directory.get(), &theirs) == 0 && ours.st_dev == theirs.st_dev &&
         ours.st_ino == theirs.st_ino;
}

IoStatus NewFile::LinkHidden() {
  for (int attempt = 0; attempt < kHiddenNameAttempts; ++attempt) {
    std::string name = RandomHiddenName(base_);
    if (::linkat(AT_FDCWD, FdPath(fd_.get()).c_str(), directory_.get(), name.c_str(),
                 AT_SYMLINK_FOLLOW) == 0) {
      hidden_ = std::move(name);
      return IoStatus();
    }
    if (errno != EEXIST) return ErrnoStatus(PathOf(name), "linkat");
  }
  return IoStatus::PosixError(PathOf(HiddenPrefix(base_) + "XXXXXX"), "linkat", EEXIST);
}

IoStatus NewFile::LinkAsTarget() {
  if (hidden_.empty()) {
    if (::linkat(AT_FDCWD, FdPath(fd_.get()).c_str(), directory_.get(), base_.c_str(),
                 AT_SYMLINK_FOLLOW) != 0) {
      return ErrnoStatus(path_, "linkat");
    }
    return IoStatus();
  }
  if (::linkat(directory_.get(), hidden_.c_str(), directory_.get(), base_.c_str(), 0) != 0) {
    const int error = errno;
    // A file system without hard links: the rename takes the name, over a file that
    // may have come meanwhile.
    if (error == EEXIST || (error != EPERM && error != EOPNOTSUPP)) {
      return IoStatus::PosixError(path_, "link", error);
    }
    return RenameOverTarget();
  }
  // The target has its new content now. A hidden name that cannot be taken off (a file
  // system that fails the call it just allowed) stays a second name of the new file.
  ::unlinkat(directory_.get(), hidden_.c_str(), 0);
  hidden_.clear();
  return IoStatus();
}

IoStatus NewFile::RenameOverTarget() {
  if (hidden_.empty()) {
    if (IoStatus linked = LinkHidden(); !linked.ok()) return linked;
  }
  if (::renameat(directory_.get(), hidden_.c_str(), directory_.get(), base_.c_str()) != 0) {
    return ErrnoStatus(path_, "rename");
  }
  hidden_.clear();
  return IoStatus();
}

void RemoveStaleHiddenFiles(const TargetPlace& place) {
  const int listing = ::openat(place.directory.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* entries = ::fdopendir(listing);
  if (entries == nullptr) {
    // A descriptor of a directory opened for reading loses nothing when its close fails.
    ::close(listing);
    return;
  }
  // While a run makes a hidden file (GuardAgainstStaleChecks), the check waits for the next
  // replace.
  if (::flock(::dirfd(entries), LOCK_EX | LOCK_NB) != 0) {
    ::closedir(entries);
    return;
  }
  const std::string prefix = HiddenPrefix(place.base);
  std::vector<std::string> candidates;
  while (const dirent* entry = ::readdir(entries)) {
    if (IsHiddenName(entry->d_name, prefix)) candidates.emplace_back(entry->d_name);
  }
  for (const std::string& name : candidates) RemoveIfStale(place.directory.get(), name);
  // The lock goes with the directory's descriptor.
  ::closedir(entries);
}
