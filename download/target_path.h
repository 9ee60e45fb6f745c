#pragma once
// The file that writing to a download file's name changes, and the directory that holds it.

#include <string>

#include "base/io_status.h"
#include "base/unique_fd.h"

// Where a name leads, every symbolic link on the way followed.
struct TargetPlace {
  // The directory that holds the target (O_PATH), as the walk reached it: every later call
  // on the target and its new file goes through it, so that no link is followed anew.
  UniqueFd directory;
  // The target's name in `directory`; empty for a name that ends in a slash.
  std::string base;
  // `name` with the links of its last component followed to the names they point to: the
  // name of the target, for messages and for telling whether two walks met the same target.
  std::string path;
};

// Walks `name` one component at a time from the working directory (or from "/"), each
// taken without following it (O_PATH | O_NOFOLLOW), and follows every symbolic link itself,
// in the directory part as in the last component, also when the file that the last one
// names does not exist: writing through a link changes the file it names, never the link.
// A link in a shared directory that neither this user nor the directory's owner owns is not
// followed (shared_directory.h): the refusal kOtherUsersLink, naming that link; such a
// directory there is not entered: kOtherUsersDirectory, naming it. "." and ".." mean what
// they mean to the kernel: ".." after a link is the parent of the directory it led to, and
// is entered whoever owns it. Each link is read through a descriptor of the link itself, so that its owner and
// its content are those of one and the same link. A directory part that cannot be walked
// (missing, no directory, no permission, too many links) fails naming the directory
// (IoStatus::directory()).
[[nodiscard]] IoStatus ResolveTarget(const std::string& name, TargetPlace& place);

// The directory part of `path`: "." for a bare name.
std::string DirectoryOf(const std::string& path);
