#pragma once
// The file that takes the new content of a replaced target, beside it in its directory.
// Where the file system allows it the file has no name until the commit gives it one
// (O_TMPFILE), so it vanishes with the process whatever ends it; elsewhere it is a hidden
// file ".<name>.XXXXXX", removed again unless committed.

#include <sys/types.h>

#include <string>

#include "download/unique_fd.h"

class NewFile {
 public:
  // Creates the file for `target` with permission bits `mode`; invalid with errno set when
  // the directory takes no new file.
  NewFile(const std::string& target, mode_t mode);
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  bool valid() const { return fd_.valid(); }
  int fd() const { return fd_.get(); }
  // Gives the file the target's name when no file has it; false with errno EEXIST when one
  // has meanwhile.
  bool LinkAsTarget();
  // Puts the file in the place of the existing target, in one rename.
  bool RenameOverTarget();

 private:
  // A hidden name beside the target that no file has, for the file without a name.
  bool LinkHidden();

  std::string target_;
  std::string hidden_;  // the file's name while it has one and is not the target
  UniqueFd fd_;
};
