#include "download/download_file_writer.h"

#include <cerrno>

#include "download/append_writer.h"
#include "download/replace_writer.h"

WriteResult WriteDownloadFile(const std::string& target, WriteMode mode, LineSource& lines,
                              WriteControl& control) {
  if (target.empty()) return WriteResult::Failed(IoStatus::PosixError(target, "open", ENOENT));
  return mode == WriteMode::kReplace ? Replace(target, lines, control)
                                     : Append(target, lines, control);
}
