#pragma once
// Appending the records behind the target's content, creating the target when missing.
// The target is locked from the open to the end, so that the records of concurrent runs
// stand one block after the other. A failed or stopped append cuts the target back to the
// length it found once locked, through its own descriptor and under its lock, so that no
// other run's records are touched; a target it created goes again.

#include <string>

#include "download/download_file_writer.h"
#include "lines/line_source.h"

WriteResult Append(const std::string& target, LineSource& lines, WriteControl& control);
