#include "download/new_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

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

bool Unsupported(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

}  // namespace

NewFile::NewFile(const std::string& target, mode_t mode) : target_(target) {
  fd_ = UniqueFd(::open(DirectoryOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
  if (fd_.valid() || !Unsupported(errno)) return;
  hidden_ = HiddenPattern(target);
  fd_ = UniqueFd(::mkostemp(hidden_.data(), O_CLOEXEC));
  if (!fd_.valid()) hidden_.clear();
}

NewFile::~NewFile() {
  if (!hidden_.empty()) ::unlink(hidden_.c_str());
}

bool NewFile::LinkHidden() {
  const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = HiddenPattern(target_);
    FillRandom(name);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      hidden_ = name;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool NewFile::LinkAsTarget() {
  if (hidden_.empty()) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0;
  }
  if (::link(hidden_.c_str(), target_.c_str()) != 0) {
    // A file system without hard links: the rename takes the name, over a file that
    // may have come meanwhile.
    if (errno == EEXIST || (errno != EPERM && errno != EOPNOTSUPP)) return false;
    return RenameOverTarget();
  }
  ::unlink(hidden_.c_str());
  hidden_.clear();
  return true;
}

bool NewFile::RenameOverTarget() {
  if (hidden_.empty() && !LinkHidden()) return false;
  if (::rename(hidden_.c_str(), target_.c_str()) != 0) return false;
  hidden_.clear();
  return true;
}
