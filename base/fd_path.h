#pragma once
// The name under which the process reaches one of its open files, /proc/self/fd/N: opening
// or linking it reaches the file that the descriptor holds, never what a name of the file
// may lead to meanwhile.

#include <string>

inline std::string FdPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }
