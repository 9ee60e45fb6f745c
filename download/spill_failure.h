#pragma once
// Why the sort could not use its temporary space: the directory of the run files and the
// error number of the call that failed.

#include <exception>
#include <string>

struct SpillFailure {
  std::string directory;
  int error = 0;
};

// Carries a SpillFailure out of the code that writes and reads run files; the store
// turns it back into a value.
class SpillError : public std::exception {
 public:
  explicit SpillError(SpillFailure failure) : failure_(std::move(failure)) {}
  const char* what() const noexcept override { return "sort temporary space unusable"; }
  const SpillFailure& Failure() const { return failure_; }

 private:
  SpillFailure failure_;
};
