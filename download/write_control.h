#pragma once
// What the writer of the download file asks of the run while it writes: whether to stop,
// when to commit, and how long to wait for another run's lock. The run implements it
// (app/write_file.cpp); the writer and its parts ask it.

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
