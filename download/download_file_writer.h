#pragma once
// The download file writer: one record per line, every line feed written as CR LF, each
// record ended by CR LF; appended to the target or replacing its content (see
// append_writer.h and replace_writer.h). The target is locked against the other runs that
// write it, and the run's control may stop the write before its commit, which then leaves
// the target as it was.

#include <string>

#include "download/line_source.h"
#include "download/write_control.h"

enum class WriteMode { kAppend, kReplace };

WriteResult WriteDownloadFile(const std::string& target, WriteMode mode, LineSource& lines,
                              WriteControl& control);
