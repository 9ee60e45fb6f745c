#pragma once
// Whether a name or an open descriptor is a regular file: not a directory, a device, a FIFO
// or a socket. The name is followed through symbolic links.

#include <string>

bool IsRegularFile(const std::string& path);
bool IsRegularFile(int fd);
