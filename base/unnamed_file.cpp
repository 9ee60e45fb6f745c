#include "base/unnamed_file.h"

#include <fcntl.h>
#include <stdlib.h>

#include <cerrno>

bool UnnamedFilesUnsupported(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

IoStatus CreateUnnamedFile(const std::string& directory, const std::string& fallback_pattern,
                           UnnamedFile& file) {
  file.name.clear();
  file.fd = UniqueFd(::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (file.fd.valid()) return IoStatus();
  if (!UnnamedFilesUnsupported(errno)) return ErrnoStatus(directory, "open");
  std::string name = fallback_pattern;
  file.fd = UniqueFd(::mkostemp(name.data(), O_CLOEXEC));
  if (!file.fd.valid()) return ErrnoStatus(fallback_pattern, "mkostemp");
  file.name = std::move(name);
  return IoStatus();
}
