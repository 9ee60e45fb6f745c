#pragma once
// What a write of the download file came to: the answer of the writer and of each of its
// parts (append_writer.h, replace_writer.h, in_place_writer.h, record_writer.h).

#include "base/io_status.h"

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
