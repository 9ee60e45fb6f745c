#include "download/in_place_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "download/record_writer.h"

WriteResult WriteInPlace(int fd, LineSource& lines, WriteControl& control) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return WriteResult::kFailed;
  const off_t new_size = static_cast<off_t>(lines.RecordBytes());
  if (new_size > 0) {
    int error;
    while ((error = ::posix_fallocate(fd, 0, new_size)) == EINTR) {
    }
    if (error != 0) {
      (void)::ftruncate(fd, st.st_size);
      return WriteResult::kFailed;
    }
  }
  if (control.StopRequested()) {
    (void)::ftruncate(fd, st.st_size);
    return WriteResult::kStopped;
  }
  if (::lseek(fd, 0, SEEK_SET) != 0) return WriteResult::kFailed;
  const WriteResult result = WriteRecords(fd, lines, nullptr);
  if (result != WriteResult::kWritten) return result;
  const off_t end = ::lseek(fd, 0, SEEK_CUR);
  if (end < 0 || ::ftruncate(fd, end) != 0) return WriteResult::kFailed;
  return SyncIfRegular(fd) ? WriteResult::kWritten : WriteResult::kFailed;
}
