#pragma once
// The outcome of a call to the file system: success, or the path, the call and the error
// number of a failure. Returned by value and never left in errno: the errno of a failed call
// is taken into the status at once, before anything else can change it. See doc/design.md,
// "Failures".

#include <cerrno>
#include <string>
#include <utility>

class [[nodiscard]] IoStatus {
 public:
  // Success.
  IoStatus() = default;

  // The call `operation` ("open", "write", ...) on `path` failed with `error`; an error
  // number of 0 is taken as EIO, so that a failure never reads as success.
  static IoStatus PosixError(std::string path, const char* operation, int error) {
    IoStatus status;
    status.path_ = std::move(path);
    status.operation_ = operation;
    status.error_ = error != 0 ? error : EIO;
    return status;
  }

  bool ok() const { return error_ == 0; }
  // For a failure: the file or directory, the call, its errno.
  const std::string& path() const { return path_; }
  const char* operation() const { return operation_; }
  int error() const { return error_; }

 private:
  std::string path_;
  const char* operation_ = "";
  int error_ = 0;
};

// The failure of `operation` on `path` that has just set errno.
inline IoStatus ErrnoStatus(std::string path, const char* operation) {
  return IoStatus::PosixError(std::move(path), operation, errno);
}
