#pragma once
// What the download file writer asks of the run while it writes, and what it answers.

enum class WriteResult {
  kWritten,  // every record reached the target, which is closed and on the disk
  kFailed,   // the target could not be opened, written or closed; its content is kept
  kStopped,  // the run asked to stop before the commit; the target is as it was
};

class WriteControl {
 public:
  virtual ~WriteControl() = default;
  // Asked while the target is opened and between the pieces of the write: true stops the
  // write, which is then undone. Once the commit has begun, the write is finished instead.
  virtual bool StopRequested() const = 0;
  // Called once when another run holds the target, before this one waits for it.
  virtual void Waiting() = 0;
  // Asked while this run waits for another's lock, after Waiting: false gives the wait up,
  // and the write fails with the target as it was.
  virtual bool KeepWaiting() { return true; }
};
