/*
 * Creates a private scratch file: an unnamed O_TMPFILE file in the directory or, where the kernel
 * or file system offers none, a named file from the pattern through mkostemp.
 */
#include "base/unnamed_file.h"

#include <fcntl.h>
#include <stdlib.h>

#include <cerrno>

bool UnnamedFilesUnsupported(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

IoStatus CreateUnnamedFile(const std::string& directory, const std::string& fallback_pattern,
                           UnnamedFile& file) {
  // Cleared first, so that an empty name marks the unnamed case even when `file` is reused.
  file.name.clear();
  int fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (!UnnamedFilesUnsupported(errno)) {
      return IoStatus::DirectoryError(directory, "open", errno);
    }
    // mkostemp rewrites the XXXXXX in place, so it works on a copy and the pattern stays intact
    // for the failure message.
    std::string name = fallback_pattern;
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return ErrnoStatus(fallback_pattern, "mkostemp");
    file.name = std::move(name);
  }
  file.fd = UniqueFd(fd);
  return IoStatus();
}
