#pragma once
// A path as the operator finds it from anywhere: relative names taken from the working
// directory, for the reason lines and the help's reference.

#include <string>
#include <string_view>

// `path` when it is absolute or empty; else the working directory (its physical path, as
// getcwd gives it) followed by `path`, whose leading "./" and "../" are taken off against it.
// Those further on stay as they are: after a symbolic link, ".." is not its lexical parent.
// The working directory may be longer than PATH_MAX. Where it cannot be told at all (it was
// removed), `path` itself.
std::string AbsolutePath(std::string_view path);
