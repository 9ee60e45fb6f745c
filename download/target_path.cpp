#include "download/target_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace {

// As the kernel's own limit on links followed in one path.
constexpr int kMaxLinks = 40;

}  // namespace

std::string ResolveTarget(const std::string& name) {
  std::string path = name;
  for (int link = 0; link < kMaxLinks; ++link) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char to[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), to, sizeof to);
    if (n <= 0 || n == sizeof to) return path;
    const std::string next(to, static_cast<size_t>(n));
    path = next[0] == '/' ? next : DirectoryOf(path) + "/" + next;
  }
  return path;
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}
