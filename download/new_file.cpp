#include "download/new_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "base/unnamed_file.h"
#include "download/target_path.h"

namespace {

// ".<name>.XXXXXX" beside the target; the name is cut so that the whole stays within the
// file system's limit of 255 bytes per name.
std::string HiddenPattern(const std::string& target) {
  const size_t slash = target.find_last_of('/');
  const std::string name = target.substr(slash == std::string::npos ? 0 : slash + 1);
  return DirectoryOf(target) + "/." + name.substr(0, 200) + ".XXXXXX";
}

// Fills the X's at the end of `pattern` with random letters and digits.
void FillRandom(std::string& pattern) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char random[6] = {};
  if (::getrandom(random, sizeof random, 0) != sizeof random) {
    for (unsigned char& byte : random) byte = static_cast<unsigned char>(std::rand());
  }
  for (size_t i = 0; i < sizeof random; ++i) {
    pattern[pattern.size() - sizeof random + i] = kLetters[random[i] % (sizeof kLetters - 1)];
  }
}

// The name under which the process reaches its open file `fd`.
std::string SelfName(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

NewFile::NewFile(std::string target) : target_(std::move(target)) {}

NewFile::~NewFile() {
  if (!hidden_.empty()) ::unlink(hidden_.c_str());
}

IoStatus NewFile::Create() {
  UnnamedFile file;
  IoStatus status = CreateUnnamedFile(DirectoryOf(target_), HiddenPattern(target_), file);
  fd_ = std::move(file.fd);
  hidden_ = std::move(file.name);
  return status;
}

IoStatus NewFile::LinkHidden() {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = HiddenPattern(target_);
    FillRandom(name);
    if (::linkat(AT_FDCWD, SelfName(fd_.get()).c_str(), AT_FDCWD, name.c_str(),
                 AT_SYMLINK_FOLLOW) == 0) {
      hidden_ = name;
      return IoStatus();
    }
    if (errno != EEXIST) return ErrnoStatus(name, "linkat");
  }
  return IoStatus::PosixError(HiddenPattern(target_), "linkat", EEXIST);
}

IoStatus NewFile::LinkAsTarget() {
  if (hidden_.empty()) {
    if (::linkat(AT_FDCWD, SelfName(fd_.get()).c_str(), AT_FDCWD, target_.c_str(),
                 AT_SYMLINK_FOLLOW) != 0) {
      return ErrnoStatus(target_, "linkat");
    }
    return IoStatus();
  }
  if (::link(hidden_.c_str(), target_.c_str()) != 0) {
    const int error = errno;
    // A file system without hard links: the rename takes the name, over a file that
    // may have come meanwhile.
    if (error == EEXIST || (error != EPERM && error != EOPNOTSUPP)) {
      return IoStatus::PosixError(target_, "link", error);
    }
    return RenameOverTarget();
  }
  ::unlink(hidden_.c_str());
  hidden_.clear();
  return IoStatus();
}

IoStatus NewFile::RenameOverTarget() {
  if (hidden_.empty()) {
    if (IoStatus linked = LinkHidden(); !linked.ok()) return linked;
  }
  if (::rename(hidden_.c_str(), target_.c_str()) != 0) return ErrnoStatus(target_, "rename");
  hidden_.clear();
  return IoStatus();
}
