/*
 * Writes the records of a sorted run to a file through a buffer and reads them back with pread.
 * Append packs each key and stored line into the write buffer, and Flush writes the buffer out and
 * adds to the size that a RunFileReader takes as the end of the file, so a reader sees only
 * flushed bytes. The reader keeps a buffer of its own and moves the unread bytes to its front
 * before each read. Next leaves the record's key, and a view of its line in that buffer.
 */
#include "lines/run_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/unnamed_file.h"
#include "base/write_all.h"
#include "lines/stored_line.h"

IoStatus RunFile::Create(const std::string& directory, size_t buffer_size,
                         std::unique_ptr<RunFile>& file) {
  UnnamedFile made;
  IoStatus status = CreateUnnamedFile(directory, directory + "/quarnelstrobex-sort-XXXXXX", made);
  if (!status.ok()) return status;
  // A named file is removed before anything is written to it.
  if (!made.name.empty()) ::unlink(made.name.c_str());
  file.reset(new RunFile(std::move(made.fd), directory, buffer_size));
  return IoStatus();
}

RunFile::RunFile(UniqueFd fd, std::string directory, size_t buffer_size)
    : fd_(std::move(fd)), directory_(std::move(directory)), buffer_(buffer_size) {}

IoStatus RunFile::Flush() {
  // A full file system or a file size limit.
  if (const int error = WriteAll(fd_.get(), buffer_.data(), used_); error != 0) {
    return IoStatus::PosixError(directory_, "write", error);
  }
  size_ += used_;
  used_ = 0;
  return IoStatus();
}

IoStatus RunFile::Append(uint64_t key, std::string_view line) {
  // This allows room for the longest possible length field: a 100-byte line asks for 8 + 10 + 100
  // = 118 bytes, though it takes only 8 + 1 + 100 = 109.
  const size_t record = sizeof key + kMaxLengthBytes + line.size();
  if (buffer_.size() - used_ < record) {
    if (IoStatus flushed = Flush(); !flushed.ok()) return flushed;
    // A record larger than the whole buffer grows the buffer, which the flush has just emptied.
    if (buffer_.size() < record) buffer_.resize(record);
  }
  unsigned char* at = buffer_.data() + used_;
  std::memcpy(at, &key, sizeof key);
  size_t header = sizeof key + PutLineLength(line.size(), at + sizeof key);
  if (!line.empty()) std::memcpy(at + header, line.data(), line.size());
  used_ += header + line.size();
  return IoStatus();
}

RunFileReader::RunFileReader(const RunFile& file, size_t buffer_size)
    : file_(file), buffer_(buffer_size) {}

bool RunFileReader::Fail(int error) {
  if (status_.ok()) status_ = IoStatus::PosixError(file_.Directory(), "pread", error);
  return false;
}

bool RunFileReader::Fill(size_t count) {
  if (!status_.ok()) return false;
  if (end_ - next_ >= count) return true;
  // The pending bytes of a record go to the front, so that once it is filled a record lies whole
  // in the buffer.
  std::memmove(buffer_.data(), buffer_.data() + next_, end_ - next_);
  end_ -= next_;
  next_ = 0;
  if (buffer_.size() < count) buffer_.resize(count);
  while (end_ < count) {
    // Only flushed bytes count, so reaching the flushed size is the end of the file and not a
    // failure.
    if (offset_ >= file_.Size()) return false;
    ssize_t n = pread(file_.Descriptor(), buffer_.data() + end_, buffer_.size() - end_,
                      static_cast<off_t>(offset_));
    if (n < 0 && errno == EINTR) continue;
    // The file is shorter than what was written to it.
    if (n <= 0) return Fail(n < 0 ? errno : EIO);
    end_ += static_cast<size_t>(n);
    offset_ += static_cast<uint64_t>(n);
  }
  return true;
}

bool RunFileReader::Next() {
  // Eight key bytes and one length byte make the smallest record.
  if (!Fill(sizeof key + 1)) {
    // The end of the file inside a record: it does not hold what was written to it.
    return end_ == next_ ? false : Fail(EIO);
  }
  size_t length = 0;
  size_t header = 0;
  // For a 300-byte line the first length byte has its high bit set, so with 9 bytes buffered
  // GetLineLength returns 0 and Fill(10) brings the second byte; that gives a header of 2 and a
  // record of 8 + 2 + 300 = 310 bytes.
  while ((header = GetLineLength(buffer_.data() + next_ + sizeof key, end_ - next_ - sizeof key,
                                 length)) == 0) {
    if (!Fill(end_ - next_ + 1)) return Fail(EIO);
  }
  if (!Fill(sizeof key + header + length)) return Fail(EIO);
  std::memcpy(&key, buffer_.data() + next_, sizeof key);
  // The view points into buffer_ and holds only until the next call, which may move or grow the
  // buffer.
  line = {reinterpret_cast<const char*>(buffer_.data() + next_ + sizeof key + header), length};
  next_ += sizeof key + header + length;
  return true;
}
