#include "download/in_place_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "download/record_format.h"
#include "download/record_writer.h"

WriteResult WriteInPlace(int fd, const std::string& path, LineSource& lines,
                         WriteControl& control) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return WriteResult::Failed(ErrnoStatus(path, "fstat"));
  const off_t new_size = static_cast<off_t>(RecordBytes(lines.Totals()));
  if (new_size > 0) {
    int error;
    while ((error = ::posix_fallocate(fd, 0, new_size)) == EINTR) {
    }
    if (error != 0) {
      // The reservation may have grown the file before it failed.
      if (::ftruncate(fd, st.st_size) != 0)
        return WriteResult::Failed(ErrnoStatus(path, "ftruncate"));
      return WriteResult::Failed(IoStatus::PosixError(path, "posix_fallocate", error));
    }
  }
  // The last point at which the old content is whole: the commit of a write in place.
  if (!control.BeginCommit()) {
    // A target that could not be cut back to its old length is no longer as it was.
    if (::ftruncate(fd, st.st_size) != 0)
      return WriteResult::Failed(ErrnoStatus(path, "ftruncate"));
    return WriteResult::Stopped();
  }
  if (::lseek(fd, 0, SEEK_SET) != 0) return WriteResult::Failed(ErrnoStatus(path, "lseek"));
  const WriteResult result = WriteRecords(fd, path, lines, nullptr);
  if (!result.written()) return result;
  const off_t end = ::lseek(fd, 0, SEEK_CUR);
  if (end < 0) return WriteResult::Failed(ErrnoStatus(path, "lseek"));
  if (::ftruncate(fd, end) != 0) return WriteResult::Failed(ErrnoStatus(path, "ftruncate"));
  return WriteResult::From(SyncIfRegular(fd, path));
}
