#pragma once
// Writing the records of the lines (record_format.h) to an open file, in pieces of 1 MiB.

#include <string>

#include "base/io_status.h"
#include "download/write_control.h"
#include "download/write_result.h"
#include "lines/line_source.h"

// Writes the records of `lines` to `fd`, the file `path`, from its current offset. Before
// each piece, and when a write is interrupted, `control` (when given) may stop it: kStopped
// then, with a part of the records written.
WriteResult WriteRecords(int fd, const std::string& path, LineSource& lines,
                         const WriteControl* control);

// Flushes a regular file to the disk; other files need nothing.
IoStatus SyncIfRegular(int fd, const std::string& path);
