#pragma once
// A run file: a sorted run of lines written once by the sort and read back by the merge,
// in a file without a name in the spill directory (base/unnamed_file.h; where the file
// system offers no such files, a named file removed right after it is made), so that it
// vanishes with the process however the process ends.
//
// A record is the line's abbreviated key (8 bytes, in the machine's byte order), then the
// line as stored (stored_line.h): its length and its bytes. See doc/design.md, "Formats".
//
// Threads: a run file is written and merged on the sorting thread and read back on the main
// thread, never on both at once: SortingThread::Finish hands the files over.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/io_status.h"
#include "base/unique_fd.h"
#include "lines/k_way_merge.h"

class RunFile {
 public:
  // Makes a run file in `directory` with a write buffer of `buffer_size` bytes.
  static IoStatus Create(const std::string& directory, size_t buffer_size,
                         std::unique_ptr<RunFile>& file);
  RunFile(const RunFile&) = delete;
  RunFile& operator=(const RunFile&) = delete;

  // Fail when a write fails (disk full, file size limit). Failures name the directory: the
  // file has no name.
  IoStatus Append(uint64_t key, std::string_view line);
  IoStatus Flush();

  int Descriptor() const { return fd_.get(); }
  uint64_t Size() const { return size_; }
  const std::string& Directory() const { return directory_; }

 private:
  RunFile(UniqueFd fd, std::string directory, size_t buffer_size);

  UniqueFd fd_;
  std::string directory_;
  std::vector<unsigned char> buffer_;
  size_t used_ = 0;
  uint64_t size_ = 0;
};

// Reads the records of a flushed run file from its start, through a buffer of its own.
class RunFileReader : public MergeSource {
 public:
  RunFileReader(const RunFile& file, size_t buffer_size);
  bool Next() override;
  IoStatus status() const override { return status_; }

 private:
  // Makes at least `count` bytes from `next_` on readable; false at the end of the file or
  // when reading failed (status_).
  bool Fill(size_t count);
  // Ends the reading with the failure `error`, unless it has failed already; false.
  bool Fail(int error);

  const RunFile& file_;
  std::vector<unsigned char> buffer_;
  size_t next_ = 0;
  size_t end_ = 0;
  uint64_t offset_ = 0;
  IoStatus status_;
};
