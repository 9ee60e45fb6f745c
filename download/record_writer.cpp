#include "download/record_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

#include "base/regular_file.h"
#include "base/write_all.h"
#include "download/record_format.h"

namespace {

constexpr size_t kWriteChunk = 1 << 20;

WriteResult WritePiece(int fd, const std::string& path, const std::vector<char>& piece,
                       const WriteControl* control) {
  // A signal ends a write that waits for a reader: with EINTR, or after its first bytes.
  const int error = WriteAll(fd, piece.data(), piece.size(),
                             [control] { return control != nullptr && control->StopRequested(); });
  if (error == ECANCELED) return WriteResult::Stopped();
  if (error != 0) return WriteResult::Failed(IoStatus::PosixError(path, "write", error));
  return WriteResult::Written();
}

// Starts the disk write of the piece just written, so that it goes on while the next
// pieces are made and the closing flush has only the last ones left to wait for.
void StartWriteBack(int fd, size_t piece) {
  const off_t end = ::lseek(fd, 0, SEEK_CUR);
  if (end < static_cast<off_t>(piece)) return;
  (void)::sync_file_range(fd, end - static_cast<off_t>(piece), static_cast<off_t>(piece),
                          SYNC_FILE_RANGE_WRITE);
}

}  // namespace

WriteResult WriteRecords(int fd, const std::string& path, LineSource& lines,
                         const WriteControl* control) {
  std::vector<char> chunk;
  chunk.reserve(kWriteChunk);
  const bool regular = IsRegularFile(fd);
  WriteResult result;
  const IoStatus read = lines.ForEachLine([&](std::string_view line) {
    // The line is copied at once: it is valid only while the source hands it over.
    AppendRecord(line, chunk);
    if (chunk.size() < kWriteChunk) return true;
    if (control != nullptr && control->StopRequested()) {
      result = WriteResult::Stopped();
    } else {
      result = WritePiece(fd, path, chunk, control);
      if (regular && result.written()) StartWriteBack(fd, chunk.size());
    }
    chunk.clear();
    return result.written();
  });
  if (!result.written()) return result;
  // The records written so far are not all: the caller undoes them as after a failed write.
  if (!read.ok()) return {WriteOutcome::kLinesFailed, read};
  if (control != nullptr && control->StopRequested()) return WriteResult::Stopped();
  return WritePiece(fd, path, chunk, control);
}

IoStatus SyncIfRegular(int fd, const std::string& path) {
  if (!IsRegularFile(fd)) return IoStatus();
  int result;
  while ((result = ::fsync(fd)) != 0 && errno == EINTR) {
  }
  return result == 0 ? IoStatus() : ErrnoStatus(path, "fsync");
}
