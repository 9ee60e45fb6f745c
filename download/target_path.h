#pragma once
// The file that writing to a download file's name changes, and its directory.

#include <string>

#include "base/io_status.h"

// Sets `path` to `name` with every symbolic link followed to the name it points to, also
// when that file does not exist: writing through a link changes the file it names, never
// the link. A link in a shared directory that neither this user nor the directory's owner
// owns is not followed (shared_directory.h): the refusal kOtherUsersEntry, naming that
// link. Each link is read through a descriptor of the link itself, so that its owner and
// its content are those of one and the same link.
[[nodiscard]] IoStatus ResolveTarget(const std::string& name, std::string& path);

// The directory part of `path`: "." for a bare name.
std::string DirectoryOf(const std::string& path);
// The last part of `path`, after its last slash.
std::string BaseNameOf(const std::string& path);
