#pragma once
// The file that takes the new content of a replaced target, beside it in its directory.
// Where the file system allows it the file has no name until the commit gives it one
// (O_TMPFILE), so it vanishes with the process whatever ends it; elsewhere it is a hidden
// file ".<name>.XXXXXX", removed again unless committed, and locked before any stale-file
// check can look at it. The rename over an existing
// target needs a name, so the file without a name gets the hidden one just before it: a
// process killed between the two leaves it behind, and the next replace of the target
// removes it (RemoveStaleHiddenFiles). Only this user may read or write the file (0600) until
// the writer gives it the target's permission bits. Every call goes through the directory
// that the walk of the target's name reached (target_path.h), so no link is followed anew.

#include <string>

#include "base/io_status.h"
#include "base/unique_fd.h"
#include "download/target_path.h"

class NewFile {
 public:
  // The new file of the target of `place`, in its directory; `place` is to live until
  // Create, which takes a descriptor of the directory of its own.
  explicit NewFile(const TargetPlace& place);
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  // Creates the file; fails when the directory takes no new file. The file holds an
  // exclusive lock (flock) for as long as this run has it open, which tells it from a file
  // left behind.
  IoStatus Create();
  int fd() const { return fd_.get(); }
  // Whether `place` is this file's target: the same name in the same directory.
  bool IsBeside(const TargetPlace& place) const;
  // Gives the file the target's name when no file has it; fails with EEXIST when one has
  // meanwhile.
  IoStatus LinkAsTarget();
  // Puts the file in the place of the existing target, in one rename.
  IoStatus RenameOverTarget();

 private:
  // A hidden file beside the target, where no file without a name can be had.
  IoStatus CreateHidden();
  // A hidden name beside the target that no file has, for the file without a name.
  IoStatus LinkHidden();
  // The name of a file of the directory, for messages.
  std::string PathOf(const std::string& entry) const;

  int walked_;  // the descriptor of the target's directory, until Create takes its own
  UniqueFd directory_;
  std::string base_;
  std::string path_;
  std::string hidden_;  // the file's name in the directory while it has one and is not the target
  UniqueFd fd_;
};

// Removes the hidden files that replaces of the target of `place` left behind: this user's
// regular files of the hidden name's form beside the target that have one name and that no
// process holds locked. Called by a replace that holds the target's lock; a directory that
// cannot be read is left as it is, and so is one in which a run is making a hidden file
// (its lock, flock on the directory, is held shared meanwhile), so that a file made but not
// yet locked is never taken for one left behind.
void RemoveStaleHiddenFiles(const TargetPlace& place);
