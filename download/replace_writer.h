#pragma once
// Replacing the target's content. The records go into a new file beside the target (see
// NewFile), which takes the target's place in one rename once it is complete on the disk,
// so that the target holds the old content or the whole new one, never a mix. The target
// itself must be writable, as opening it for writing would require, and is locked from then
// until the rename against other runs. The new file takes the target's owner, group and
// permission bits where this user may give them. A directory that takes no new file leaves
// writing in place; targets that are no regular files (devices, FIFOs) are written directly.

#include <string>

#include "download/write_control.h"
#include "download/write_result.h"
#include "lines/line_source.h"

// `name`: the download file's name, links not yet followed.
WriteResult Replace(const std::string& name, LineSource& lines, WriteControl& control);
