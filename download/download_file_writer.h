#pragma once
// The download file writer: one record per line, every line feed written as CR LF, each
// record ended by CR LF; appended to the target or replacing its content. A failed write
// never leaves a damaged target: replacing writes a temporary file beside the target and
// renames it over it; a failed append cuts the target back.

#include <string>

#include "download/line_source.h"

enum class WriteMode { kAppend, kReplace };

// True when every line reached the target and the target was closed without error.
bool WriteDownloadFile(const std::string& target, WriteMode mode, LineSource& lines);
