#pragma once
// Appending the records behind the target's content, creating the target when missing.
// The target is locked from the open to the end, so that the records of concurrent runs
// stand one block after the other. A failed or stopped append cuts the target back to the
// length it found once locked, through its own descriptor and under its lock, so that no
// other run's records are touched; a target it created goes again. Where that cannot be
// done, the append fails with the reason of the undo.

#include <string>

#include "download/write_control.h"
#include "download/write_result.h"
#include "lines/line_source.h"

// `name`: the download file's name, links not yet followed.
WriteResult Append(const std::string& name, LineSource& lines, WriteControl& control);
