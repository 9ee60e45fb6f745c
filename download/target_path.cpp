#include "download/target_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "base/unique_fd.h"
#include "download/shared_directory.h"

namespace {

// As the kernel's own limit on links followed in one path.
constexpr int kMaxLinks = 40;

}  // namespace

IoStatus ResolveTarget(const std::string& name, std::string& path) {
  path = name;
  for (int link = 0; link < kMaxLinks; ++link) {
    // Where the directory or the entry cannot be reached, the open that follows fails.
    const UniqueFd directory(::open(DirectoryOf(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!directory.valid()) return IoStatus();
    const std::string base = BaseNameOf(path);
    if (base.empty()) return IoStatus();
    const UniqueFd entry(::openat(directory.get(), base.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (!entry.valid() || ::fstat(entry.get(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      return IoStatus();
    }
    struct stat dir;
    if (::fstat(directory.get(), &dir) != 0) return ErrnoStatus(name, "fstat");
    if (!MayUseEntry(dir, st.st_uid)) {
      return IoStatus::Refused(path, "open", IoRefusal::kOtherUsersEntry);
    }
    char to[PATH_MAX];
    const ssize_t n = ::readlinkat(entry.get(), "", to, sizeof to);
    if (n <= 0 || n == sizeof to) return IoStatus();
    const std::string next(to, static_cast<size_t>(n));
    path = next[0] == '/' ? next : DirectoryOf(path) + "/" + next;
  }
  return IoStatus();
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
