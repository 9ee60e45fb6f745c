#include "download/record_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

namespace {

constexpr size_t kWriteChunk = 1 << 20;

WriteResult WriteAll(int fd, const char* data, size_t size, const WriteControl* control) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno != EINTR) return WriteResult::kFailed;
      if (control != nullptr && control->StopRequested()) return WriteResult::kStopped;
      continue;
    }
    data += n;
    size -= static_cast<size_t>(n);
    // A signal ends a write that waits for a reader after its first bytes, without EINTR.
    if (size > 0 && control != nullptr && control->StopRequested()) return WriteResult::kStopped;
  }
  return WriteResult::kWritten;
}

// Appends the record of `line`: its line feeds as CR LF, and a CR LF behind it. The line
// is copied at once: it is valid only while the source hands it over.
void AppendRecord(std::string_view line, std::vector<char>& chunk) {
  for (size_t lf = line.find('\n'); lf != std::string_view::npos; lf = line.find('\n')) {
    chunk.insert(chunk.end(), line.data(), line.data() + lf);
    chunk.push_back('\r');
    chunk.push_back('\n');
    line.remove_prefix(lf + 1);
  }
  chunk.insert(chunk.end(), line.begin(), line.end());
  chunk.push_back('\r');
  chunk.push_back('\n');
}

bool IsRegular(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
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

WriteResult WriteRecords(int fd, LineSource& lines, const WriteControl* control) {
  std::vector<char> chunk;
  chunk.reserve(kWriteChunk);
  const bool regular = IsRegular(fd);
  WriteResult result = WriteResult::kWritten;
  lines.ForEachLine([&](std::string_view line) {
    AppendRecord(line, chunk);
    if (chunk.size() < kWriteChunk) return true;
    if (control != nullptr && control->StopRequested()) {
      result = WriteResult::kStopped;
    } else {
      result = WriteAll(fd, chunk.data(), chunk.size(), control);
      if (regular && result == WriteResult::kWritten) StartWriteBack(fd, chunk.size());
    }
    chunk.clear();
    return result == WriteResult::kWritten;
  });
  if (result != WriteResult::kWritten) return result;
  if (control != nullptr && control->StopRequested()) return WriteResult::kStopped;
  return WriteAll(fd, chunk.data(), chunk.size(), control);
}

bool SyncIfRegular(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  if (!S_ISREG(st.st_mode)) return true;
  int result;
  while ((result = ::fsync(fd)) != 0 && errno == EINTR) {
  }
  return result == 0;
}
