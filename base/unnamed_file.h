#pragma once
// A new file without a name in a given directory (O_TMPFILE): it vanishes with the process
// however the process ends. Where the kernel or the file system offers no such files, a
// named file is made instead from a pattern (mkostemp), which the caller removes or renames.
// Either way the file is open for reading and writing, and only this user may use it (0600).

#include <string>

#include "base/io_status.h"
#include "base/unique_fd.h"

struct UnnamedFile {
  UniqueFd fd;
  // Empty for a file without a name; else the name that the pattern gave the file.
  std::string name;
};

// Whether a failed open(O_TMPFILE) means that no file without a name can be had in that
// directory at all: the kernel does not know the flag (EISDIR), or the file system does not
// offer such files (EOPNOTSUPP; EINVAL from some). Only then is a named file tried. Any other
// error (a missing directory, no permission, no space) would fail the named file alike, and
// is reported as the open's.
bool UnnamedFilesUnsupported(int error);

// Creates the file in `directory`; `fallback_pattern` is the path of the named file where
// one is needed, ending in "XXXXXX". A failure names the directory (open) or the pattern
// (mkostemp).
IoStatus CreateUnnamedFile(const std::string& directory, const std::string& fallback_pattern,
                           UnnamedFile& file);
