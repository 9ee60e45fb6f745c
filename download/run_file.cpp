/*
 * Writes sorted runs to unnamed temporary files through an in-memory buffer and reads them back
 * record by record, turning every failed system call into a SpillError that names the spill
 * directory. A RunFile must be flushed before a RunFileReader reads it, since the reader stops at
 * Size, which counts only flushed bytes. The reader uses pread, so several readers and the writer
 * share no file offset.
 */
#include "download/run_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "download/line_length.h"
#include "download/spill_failure.h"

namespace {

[[noreturn]] void Fail(const std::string& directory, int error) {
  throw SpillError(SpillFailure{directory, error});
}

int OpenUnnamed(const std::string& directory) {
  // EOPNOTSUPP comes from a file system without O_TMPFILE, and EISDIR from a kernel without it;
  // any other error fails at once.
  int fd = open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  // Without O_TMPFILE in the kernel or the file system, a named file that is removed
  // before anything is written to it.
  if (errno != EOPNOTSUPP && errno != EISDIR) Fail(directory, errno);
  std::string name = directory + "/quarnelstrobex-sort-XXXXXX";
  fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) Fail(directory, errno);
  unlink(name.c_str());
  return fd;
}

}  // namespace

RunFile::RunFile(const std::string& directory, size_t buffer_size)
    : fd_(OpenUnnamed(directory)), directory_(directory), buffer_(buffer_size) {}

RunFile::~RunFile() { close(fd_); }

void RunFile::Flush() {
  size_t done = 0;
  while (done < used_) {
    ssize_t n = write(fd_, buffer_.data() + done, used_ - done);
    if (n < 0 && errno == EINTR) continue;
    // A full file system or a file size limit; a write of nothing counts as full.
    if (n <= 0) Fail(directory_, n < 0 ? errno : ENOSPC);
    done += static_cast<size_t>(n);
  }
  size_ += used_;
  used_ = 0;
}

void RunFile::Append(uint64_t key, std::string_view line) {
  // The record is sized for the longest length encoding. A record that does not fit forces a
  // flush, and if it is larger than the whole buffer, the buffer grows to that record's size.
  const size_t record = sizeof key + kMaxLengthBytes + line.size();
  if (buffer_.size() - used_ < record) {
    Flush();
    if (buffer_.size() < record) buffer_.resize(record);
  }
  unsigned char* at = buffer_.data() + used_;
  // The key is copied in the machine's byte order, and Next copies it back the same way.
  std::memcpy(at, &key, sizeof key);
  size_t header = sizeof key + PutLineLength(line.size(), at + sizeof key);
  if (!line.empty()) std::memcpy(at + header, line.data(), line.size());
  used_ += header + line.size();
}

RunFileReader::RunFileReader(const RunFile& file, size_t buffer_size)
    : file_(file), buffer_(buffer_size) {}

bool RunFileReader::Fill(size_t count) {
  if (end_ - next_ >= count) return true;
  // Moves the unread bytes to the front, so that count bytes can be held from next_ = 0.
  std::memmove(buffer_.data(), buffer_.data() + next_, end_ - next_);
  end_ -= next_;
  next_ = 0;
  if (buffer_.size() < count) buffer_.resize(count);
  while (end_ < count) {
    // Reaching Size before count bytes is the end of the file; the caller decides whether that is
    // a clean end.
    if (offset_ >= file_.Size()) return false;
    ssize_t n = pread(file_.Descriptor(), buffer_.data() + end_, buffer_.size() - end_,
                      static_cast<off_t>(offset_));
    if (n < 0 && errno == EINTR) continue;
    // A read of nothing before Size means the file is shorter than what was written.
    if (n <= 0) Fail(file_.Directory(), n < 0 ? errno : EIO);
    end_ += static_cast<size_t>(n);
    offset_ += static_cast<uint64_t>(n);
  }
  return true;
}

bool RunFileReader::Next() {
  // A record needs its 8-byte key and at least one length byte; any fewer bytes left over are a
  // cut-off record.
  if (!Fill(sizeof key + 1)) {
    if (end_ != next_) Fail(file_.Directory(), EIO);
    return false;
  }
  size_t length = 0;
  size_t header = 0;
  // Each 0 from GetLineLength makes Fill fetch one byte more than is held, and the length is then
  // read again.
  while ((header = GetLineLength(buffer_.data() + next_ + sizeof key, end_ - next_ - sizeof key,
                                 length)) == 0) {
    if (!Fill(end_ - next_ + 1)) Fail(file_.Directory(), EIO);
  }
  if (!Fill(sizeof key + header + length)) Fail(file_.Directory(), EIO);
  std::memcpy(&key, buffer_.data() + next_, sizeof key);
  // line points into buffer_, so it is valid only until the next call moves or refills the buffer.
  line = {reinterpret_cast<const char*>(buffer_.data() + next_ + sizeof key + header), length};
  next_ += sizeof key + header + length;
  return true;
}
