#pragma once
// Whether a name or an open descriptor is a regular file: not a directory, a device, a FIFO
// or a socket. The name is followed through symbolic links.

#include <string>

#include "base/io_status.h"

// Success for a regular file; else why not: the failed stat (a missing name, a directory
// on the way that may not be searched), or the refusal kNotRegularFile.
IoStatus RegularFileStatus(const std::string& path);
bool IsRegularFile(int fd);
