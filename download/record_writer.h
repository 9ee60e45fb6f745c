#pragma once
// The records of the download file: one per line, every line feed of a line written as
// CR LF, and a CR LF behind each; written in pieces of 1 MiB.

#include <cstdint>

#include "download/line_source.h"
#include "download/write_control.h"

// Writes the records of `lines` to `fd` from its current offset. Before each piece, and
// when a write is interrupted, `control` (when given) may stop it: kStopped then, with a
// part of the records written.
WriteResult WriteRecords(int fd, LineSource& lines, const WriteControl* control);

// Flushes a regular file to the disk; other files need nothing.
bool SyncIfRegular(int fd);
