#pragma once
// The file that takes the new content of a replaced target, beside it in its directory.
// Where the file system allows it the file has no name until the commit gives it one
// (base/unnamed_file.h), so it vanishes with the process whatever ends it; elsewhere it is
// a hidden file ".<name>.XXXXXX", removed again unless committed. Only this user may read
// or write it (0600) until the writer gives it the target's permission bits.

#include <string>

#include "base/io_status.h"
#include "base/unique_fd.h"

class NewFile {
 public:
  explicit NewFile(std::string target);
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  // Creates the file; fails when the directory takes no new file.
  IoStatus Create();
  int fd() const { return fd_.get(); }
  // Gives the file the target's name when no file has it; fails with EEXIST when one has
  // meanwhile.
  IoStatus LinkAsTarget();
  // Puts the file in the place of the existing target, in one rename.
  IoStatus RenameOverTarget();

 private:
  // A hidden name beside the target that no file has, for the file without a name.
  IoStatus LinkHidden();

  std::string target_;
  std::string hidden_;  // the file's name while it has one and is not the target
  UniqueFd fd_;
};
