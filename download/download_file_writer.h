#pragma once
// The download file writer: the records of the lines (record_format.h) appended to the
// target or replacing its content (append_writer.h, replace_writer.h). The target is locked
// against the other tool runs that write it, and the run's control may stop the write before
// its commit, which then leaves the target as it was. It reads the lines through the one
// interface lines/line_source.h; see doc/design.md.

#include <string>

#include "base/io_status.h"
#include "lines/line_source.h"

enum class WriteOutcome {
  kWritten,      // every record reached the target, which is closed and on the disk
  kFailed,       // the target could not be opened, written or closed; its content is kept
                 // (but for a write in place that failed after its commit: in_place_writer.h)
  kLinesFailed,  // the lines could not be read; the target is as it was (but as above)
  kStopped,      // the run asked to stop before the commit; the target is as it was
};

struct WriteResult {
  WriteOutcome outcome = WriteOutcome::kWritten;
  IoStatus failure;  // why, for kFailed and kLinesFailed

  static WriteResult Written() { return {}; }
  static WriteResult Stopped() { return {WriteOutcome::kStopped, IoStatus()}; }
  static WriteResult Failed(IoStatus why) { return {WriteOutcome::kFailed, std::move(why)}; }
  // kWritten for success, kFailed for a failure.
  static WriteResult From(IoStatus status) {
    return status.ok() ? Written() : Failed(std::move(status));
  }
  bool written() const { return outcome == WriteOutcome::kWritten; }
};

// What the writer asks of the run while it writes.
class WriteControl {
 public:
  virtual ~WriteControl() = default;
  // Asked while the target is opened and between the pieces of the write: true stops the
  // write, which is then undone. Once the commit has begun, the write is finished instead.
  virtual bool StopRequested() const = 0;
  // Asked once, when the commit is next: for a replace when every record is in the new
  // file and its rename is next, for an append when every record is written and its closing
  // flush is next, for a write in place before the first old byte is overwritten (the old
  // content cannot be brought back after that). False when the run asked to stop, and the
  // write is then undone. True settles it: no later request stops the write, which the run
  // is to count as done once it is kWritten. The run makes this answer and the recording of
  // a stop exclude each other.
  virtual bool BeginCommit() { return !StopRequested(); }
  // Called once when another run holds the target, before this one waits for it.
  virtual void Waiting() = 0;
  // Asked while this run waits for another's lock, after Waiting: false gives the wait up,
  // and the write fails with the target as it was.
  virtual bool KeepWaiting() { return true; }
};

enum class WriteMode { kAppend, kReplace };

WriteResult WriteDownloadFile(const std::string& target, WriteMode mode, LineSource& lines,
                              WriteControl& control);
