/*
 * Tells by stat or fstat whether a name or a descriptor is a regular file. The name form reports
 * why not as an IoStatus.
 */
#include "base/regular_file.h"

#include <sys/stat.h>

IoStatus RegularFileStatus(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return ErrnoStatus(path, "stat");
  if (!S_ISREG(st.st_mode)) return IoStatus::Refused(path, "stat", IoRefusal::kNotRegularFile);
  return IoStatus();
}

bool IsRegularFile(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}
