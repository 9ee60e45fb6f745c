#pragma once
// The download file writer: the records of the lines (record_format.h) appended to the
// target or replacing its content (append_writer.h, replace_writer.h). The target is locked
// against the other tool runs that write it, and the run's control may stop the write before
// its commit, which then leaves the target as it was. It reads the lines through the one
// interface lines/line_source.h; see doc/design.md.

#include <string>

#include "download/write_control.h"
#include "download/write_result.h"
#include "lines/line_source.h"

enum class WriteMode { kAppend, kReplace };

WriteResult WriteDownloadFile(const std::string& target, WriteMode mode, LineSource& lines,
                              WriteControl& control);
