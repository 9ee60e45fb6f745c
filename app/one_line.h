#pragma once
// A text that names files, made fit for one line of the console: whatever bytes a name
// brought, a control character (a line end, an escape sequence of the terminal) shows as '?'.

#include <string>

std::string OneLine(std::string text);
