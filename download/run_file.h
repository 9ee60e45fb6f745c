#pragma once
// A run file: a sorted run of lines written once by the sort and read back by the merge,
// in a file without a name in the spill directory (O_TMPFILE; where the file system does
// not offer it, a named file removed right after it is opened), so that it vanishes with
// the process however the process ends.
//
// A record is the line's abbreviated key (8 bytes), its length (7-bit groups, low group
// first) and its bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "download/merge_source.h"

class RunFile {
 public:
  // Throws SpillError when no file can be made in `directory`.
  RunFile(const std::string& directory, size_t buffer_size);
  ~RunFile();
  RunFile(const RunFile&) = delete;
  RunFile& operator=(const RunFile&) = delete;

  // Throw SpillError when a write fails (disk full, file size limit).
  void Append(uint64_t key, std::string_view line);
  void Flush();

  int Descriptor() const { return fd_; }
  uint64_t Size() const { return size_; }
  const std::string& Directory() const { return directory_; }

 private:
  int fd_ = -1;
  std::string directory_;
  std::vector<unsigned char> buffer_;
  size_t used_ = 0;
  uint64_t size_ = 0;
};

// Reads the records of a flushed run file from its start, through a buffer of its own.
class RunFileReader : public MergeSource {
 public:
  RunFileReader(const RunFile& file, size_t buffer_size);
  // Throws SpillError when reading fails.
  bool Next() override;

 private:
  // Makes at least `count` bytes from `next_` on readable; false at the end of the file.
  bool Fill(size_t count);

  const RunFile& file_;
  std::vector<unsigned char> buffer_;
  size_t next_ = 0;
  size_t end_ = 0;
  uint64_t offset_ = 0;
};
