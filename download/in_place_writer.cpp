#include "download/in_place_writer.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "download/record_format.h"
#include "download/record_writer.h"

namespace {

// Reserves the room of `new_size` bytes without changing the file's length, so that the
// old content stays byte for byte, whatever ends the process, until the first overwritten
// byte; the writes then fill the room, and the cut at the end sets the length. A full disk
// or a file too large for the file system or for the file size limit fails here, before
// anything is overwritten.
IoStatus Reserve(int fd, const std::string& path, off_t old_size, off_t new_size) {
  // A reservation that keeps the length does not meet the file size limit: a write past it
  // would fail after the commit.
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      static_cast<rlim_t>(new_size) > limit.rlim_cur) {
    return IoStatus::PosixError(path, "fallocate", EFBIG);
  }
  int result;
  while ((result = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, new_size)) != 0 && errno == EINTR) {
  }
  if (result == 0) return IoStatus();
  if (errno != EOPNOTSUPP) return ErrnoStatus(path, "fallocate");
  // A file system that reserves no room behind the end of a file: the file grows to its new
  // length now, with zeros (so a kill before the first write leaves them behind the old
  // content; a stop or a failure cuts them off again).
  int error;
  while ((error = ::posix_fallocate(fd, 0, new_size)) == EINTR) {
  }
  if (error == 0) return IoStatus();
  if (::ftruncate(fd, old_size) != 0) return ErrnoStatus(path, "ftruncate");
  return IoStatus::PosixError(path, "posix_fallocate", error);
}

}  // namespace

WriteResult WriteInPlace(int fd, const std::string& path, LineSource& lines,
                         WriteControl& control) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return WriteResult::Failed(ErrnoStatus(path, "fstat"));
  const off_t new_size = static_cast<off_t>(RecordBytes(lines.Totals()));
  if (new_size > 0) {
    if (IoStatus reserved = Reserve(fd, path, st.st_size, new_size); !reserved.ok()) {
      return WriteResult::Failed(std::move(reserved));
    }
  }
  // The last point at which the old content is whole: the commit of a write in place.
  if (!control.BeginCommit()) {
    // Only a reservation that grew the file changed its length. A target that could not be
    // cut back to its old length is no longer as it was.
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
