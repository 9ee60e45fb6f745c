#pragma once
// The outcome of a call to the file system: success, or the path, the call and the error
// number of a failure. Returned by value and never left in errno: the errno of a failed call
// is taken into the status at once, before anything else can change it. A failure may also
// be a refusal: a rule of the tool, not the system, would not use the path. The status is
// all that app/ makes the reason line of a failure from. See doc/design.md, "Failures".

#include <cerrno>
#include <string>
#include <utility>

// Why a path was refused where no call failed. Each refusal has its words in the reason
// line (app/failure_reason.cpp).
enum class IoRefusal : unsigned char {
  kNone,
  // Only regular files are read: a directory, FIFO, socket or device is not (a FIFO would
  // be waited for).
  kNotRegularFile,
  // In a shared directory (download/shared_directory.h), a symbolic link that belongs
  // neither to this user nor to the directory's owner: not followed, wherever in the path.
  kOtherUsersLink,
  // In a shared directory, a file or FIFO that belongs neither to this user nor to the
  // directory's owner.
  kOtherUsersEntry,
  // In a shared directory, a directory on the way that belongs neither to this user nor to
  // the directory's owner: not entered.
  kOtherUsersDirectory,
  // In a shared directory, a regular file with more than one name, whoever owns it.
  kOtherNames,
};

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

  // As PosixError, where `path` is the directory of the file worked on: the call failed on
  // the directory itself (missing, not to be searched or written, on a full or read-only
  // file system).
  static IoStatus DirectoryError(std::string path, const char* operation, int error) {
    IoStatus status = PosixError(std::move(path), operation, error);
    status.directory_ = true;
    return status;
  }

  // `path` was refused by `refusal` before `operation`. Its error number is EACCES, so that
  // code which tells failures by their numbers takes it for a lacking permission.
  static IoStatus Refused(std::string path, const char* operation, IoRefusal refusal) {
    IoStatus status = PosixError(std::move(path), operation, EACCES);
    status.refusal_ = refusal;
    return status;
  }

  bool ok() const { return error_ == 0; }
  // For a failure: the file or directory, the call, its errno.
  const std::string& path() const { return path_; }
  const char* operation() const { return operation_; }
  int error() const { return error_; }
  // Whether the path is the directory of the file worked on.
  bool directory() const { return directory_; }
  // The rule that refused the path; kNone for a failed call.
  IoRefusal refusal() const { return refusal_; }

 private:
  std::string path_;
  const char* operation_ = "";
  int error_ = 0;
  bool directory_ = false;
  IoRefusal refusal_ = IoRefusal::kNone;
};

// The failure of `operation` on `path` that has just set errno.
inline IoStatus ErrnoStatus(std::string path, const char* operation) {
  return IoStatus::PosixError(std::move(path), operation, errno);
}
