#pragma once
// The file that writing to a download file's name changes, and its directory.

#include <string>

// `name` with every symbolic link followed to the name it points to, also when that file
// does not exist: writing through a link changes the file it names, never the link.
std::string ResolveTarget(const std::string& name);

// The directory part of `path`: "." for a bare name.
std::string DirectoryOf(const std::string& path);
