#include "query/driver_log.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <string>

#include "base/unique_fd.h"

namespace {

constexpr std::string_view kClosingLine = "PQfinish: 0x";
// A file of more than a few lines was written by a connection that logs: never removed.
constexpr off_t kLongestLog = 4096;

std::string LinkTarget(const std::string& link) {
  char target[4096];
  const ssize_t length = readlink(link.c_str(), target, sizeof target);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof target) return std::string();
  return std::string(target, static_cast<size_t>(length));
}

bool IsDriverLogName(std::string_view name, std::string_view prefix) {
  return name.starts_with(prefix) && name.ends_with(".log");
}

// The file that `descriptor` (/proc/self/fd/N) holds open, whose path is `path`, if it is the
// driver's closing log: the path's last component is the file itself, not a link to it, so
// that nothing is removed in another place. The driver's descriptor is open for writing
// only, so the file is opened anew through it for reading.
void RemoveIfClosingLog(const std::string& descriptor, const std::string& path) {
  UniqueFd file(open(descriptor.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!file.valid()) return;
  const int fd = file.get();
  struct stat open_file;
  if (fstat(fd, &open_file) != 0 || !S_ISREG(open_file.st_mode) ||
      open_file.st_uid != geteuid() || open_file.st_nlink != 1 ||
      open_file.st_size > kLongestLog) {
    return;
  }
  std::string content(static_cast<size_t>(open_file.st_size), '\0');
  if (pread(fd, content.data(), content.size(), 0) != static_cast<ssize_t>(content.size()) ||
      !OnlyClosingLines(content)) {
    return;
  }
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return;
  const std::string directory = slash == 0 ? "/" : path.substr(0, slash);
  const std::string name = path.substr(slash + 1);
  UniqueFd dir(open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  struct stat entry;
  if (!dir.valid() || fstatat(dir.get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
      entry.st_dev != open_file.st_dev || entry.st_ino != open_file.st_ino) {
    return;
  }
  unlinkat(dir.get(), name.c_str(), 0);
}

}  // namespace

bool OnlyClosingLines(std::string_view content) {
  if (content.empty()) return false;
  while (!content.empty()) {
    if (!content.starts_with(kClosingLine)) return false;
    content.remove_prefix(kClosingLine.size());
    size_t digits = 0;
    while (digits < content.size() && std::isxdigit(static_cast<unsigned char>(content[digits]))) {
      ++digits;
    }
    if (digits == 0 || digits >= content.size() || content[digits] != '\n') return false;
    content.remove_prefix(digits + 1);
  }
  return true;
}

void RemoveClosingLogs(std::string_view prefix) {
  DIR* descriptors = opendir("/proc/self/fd");
  if (descriptors == nullptr) return;
  const int own = dirfd(descriptors);
  while (const dirent* entry = readdir(descriptors)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || fd == own) continue;
    const std::string descriptor = std::string("/proc/self/fd/") + entry->d_name;
    const std::string path = LinkTarget(descriptor);
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || !IsDriverLogName(std::string_view(path).substr(slash + 1), prefix)) {
      continue;
    }
    RemoveIfClosingLog(descriptor, path);
  }
  closedir(descriptors);
}
