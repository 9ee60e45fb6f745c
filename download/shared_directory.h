#pragma once
// The rules of a shared directory, such as /tmp: one that is sticky and that others than
// its owner may write. There another user may plant a symbolic link, a file or a FIFO under
// the download file's name, so the writer follows a link there, and opens an existing file
// or FIFO there, only when it belongs to this user or to the directory's owner. Elsewhere
// every link is followed and every file opened, as its permission bits allow. The rules
// hold whatever the kernel's own protections (fs.protected_*) are set to.

#include <sys/stat.h>

// Whether `directory` (its status) is shared in this sense.
bool IsSharedDirectory(const struct stat& directory);

// Whether an entry of `directory` whose owner is `owner` may be followed (a link) or
// opened (a regular file or FIFO).
bool MayUseEntry(const struct stat& directory, uid_t owner);
