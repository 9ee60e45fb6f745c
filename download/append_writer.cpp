#include "download/append_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "download/record_writer.h"
#include "download/target_lock.h"

WriteResult Append(const std::string& target, LineSource& lines, WriteControl& control) {
  LockedTarget locked = OpenLocked(target, O_APPEND, true, 0666, control);
  if (locked.result != WriteResult::kWritten) return locked.result;
  const int fd = locked.fd.get();
  struct stat st;
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  WriteResult result = WriteRecords(fd, lines, &control);
  if (result == WriteResult::kWritten && !SyncIfRegular(fd)) result = WriteResult::kFailed;
  if (result != WriteResult::kWritten && regular) {
    // No other run writes while the lock holds, and the name still names this file.
    if (locked.created) {
      ::unlink(target.c_str());
    } else if (::ftruncate(fd, st.st_size) == 0) {
      (void)SyncIfRegular(fd);
    }
  }
  if (!locked.fd.Close() && result == WriteResult::kWritten) result = WriteResult::kFailed;
  return result;
}
