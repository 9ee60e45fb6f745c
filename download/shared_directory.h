#pragma once
// The rules of a shared directory, such as /tmp: one that is sticky and that others than
// its owner may write. There another user may plant a symbolic link, a file, a FIFO or a
// directory under any name of the download file's path, so the writer follows a link there
// (in the directory part of the path as in its last component), enters a directory there,
// and opens an existing file or FIFO there, only when it belongs to this user or to the
// directory's owner. Below a directory so entered, whoever may change an entry is this
// user, the shared directory's owner (who could swap the directory itself anyway), or whom
// they let write there; a shared directory further down has the rules again. A regular file there with
// more than one name is not opened at all, whoever owns it: another user may have made it a
// second name of a file that this user never meant to write. Elsewhere every link is
// followed and every file opened, as its permission bits allow. The rules hold whatever the
// kernel's own protections (fs.protected_*) are set to. A refusal by these rules is an
// IoStatus::Refused with its own IoRefusal (kOtherUsersLink, kOtherUsersDirectory,
// kOtherUsersEntry, kOtherNames).

#include <sys/stat.h>

// Whether `directory` (its status) is shared in this sense.
bool IsSharedDirectory(const struct stat& directory);

// Whether an entry of `directory` whose owner is `owner` may be followed (a link), entered
// (a directory) or opened (a regular file or FIFO).
bool MayUseEntry(const struct stat& directory, uid_t owner);

// Whether `file`, the status of an entry of `directory`, is a regular file in a shared
// directory with more than one name, which is therefore not opened.
bool HasOtherNames(const struct stat& directory, const struct stat& file);
