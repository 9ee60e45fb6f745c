#include "download/target_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>

#include "download/shared_directory.h"

namespace {

// As the kernel's own limit on links followed in one path.
constexpr int kMaxLinks = 40;

// The components of `path` in order, without the empty ones between slashes; an empty last
// one when `path` ends in a slash, which names no file.
std::deque<std::string> Components(const std::string& path) {
  std::deque<std::string> parts;
  size_t from = 0;
  for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', from)) {
    if (slash > from) parts.push_back(path.substr(from, slash - from));
    from = slash + 1;
  }
  if (from < path.size() || !parts.empty()) parts.push_back(path.substr(from));
  return parts;
}

// The name of `entry` in the directory named `directory` ("" for the working directory).
std::string Join(const std::string& directory, const std::string& entry) {
  if (directory.empty()) return entry;
  return directory.back() == '/' ? directory + entry : directory + "/" + entry;
}

UniqueFd OpenStart(bool absolute) {
  return UniqueFd(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// The entry `part` of `directory`, not followed when it is a symbolic link. A directory of
// the path is asked for as a directory first, so that a file system mounted on demand
// there (autofs) is mounted, as a lookup that goes on through it would have it.
UniqueFd OpenEntry(int directory, const std::string& part, bool last) {
  constexpr int kFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
  if (!last) {
    UniqueFd entry(::openat(directory, part.c_str(), kFlags | O_DIRECTORY));
    if (entry.valid() || errno != ENOTDIR) return entry;
  }
  return UniqueFd(::openat(directory, part.c_str(), kFlags));
}

}  // namespace

IoStatus ResolveTarget(const std::string& name, TargetPlace& place) {
  place.path = name;
  place.base.clear();
  const bool absolute = !name.empty() && name[0] == '/';
  UniqueFd at = OpenStart(absolute);
  // The name of the directory `at`, for the message of a link refused in it.
  std::string at_name(absolute ? 1 : 0, '/');
  std::deque<std::string> rest = Components(name);
  int links = 0;
  const auto unreachable = [&](int error) {
    return IoStatus::DirectoryError(DirectoryOf(place.path), "open", error);
  };
  if (!at.valid()) return unreachable(errno);
  while (!rest.empty()) {
    const std::string part = std::move(rest.front());
    rest.pop_front();
    const bool last = rest.empty();
    if (last && part.empty()) break;
    UniqueFd entry = OpenEntry(at.get(), part, last);
    struct stat st;
    if (!entry.valid() || ::fstat(entry.get(), &st) != 0) {
      // A last component that is missing is the file to create; any other failure there
      // is the open's to report.
      if (last) {
        place.base = part;
        break;
      }
      return unreachable(errno);
    }
    if (S_ISLNK(st.st_mode)) {
      struct stat directory;
      if (::fstat(at.get(), &directory) != 0) return ErrnoStatus(Join(at_name, part), "fstat");
      if (!MayUseEntry(directory, st.st_uid)) {
        return IoStatus::Refused(Join(at_name, part), "open", IoRefusal::kOtherUsersLink);
      }
      if (++links > kMaxLinks) return unreachable(ELOOP);
      char to[PATH_MAX];
      const ssize_t n = ::readlinkat(entry.get(), "", to, sizeof to);
      if (n < 0) return ErrnoStatus(Join(at_name, part), "readlink");
      if (n == 0 || n == sizeof to) {
        return IoStatus::PosixError(Join(at_name, part), "readlink",
                                    n == 0 ? ENOENT : ENAMETOOLONG);
      }
      const std::string next(to, static_cast<size_t>(n));
      if (last) place.path = next[0] == '/' ? next : DirectoryOf(place.path) + "/" + next;
      const std::deque<std::string> parts = Components(next);
      rest.insert(rest.begin(), parts.begin(), parts.end());
      if (next[0] == '/') {
        at = OpenStart(true);
        at_name.assign(1, '/');
        if (!at.valid()) return unreachable(errno);
      }
      continue;
    }
    if (last) {
      place.base = part;
      break;
    }
    if (!S_ISDIR(st.st_mode)) return unreachable(ENOTDIR);
    // ".." is the parent that the kernel keeps, which nobody can plant; any other directory
    // of a shared one may be another user's, who may have put anything inside.
    if (part != "..") {
      struct stat directory;
      if (::fstat(at.get(), &directory) != 0) return ErrnoStatus(Join(at_name, part), "fstat");
      if (!MayUseEntry(directory, st.st_uid)) {
        return IoStatus::Refused(Join(at_name, part), "open", IoRefusal::kOtherUsersDirectory);
      }
    }
    at = std::move(entry);
    at_name = Join(at_name, part);
  }
  place.directory = std::move(at);
  return IoStatus();
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}
