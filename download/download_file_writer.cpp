/*
 * Sends the lines to the download file: an empty name fails at once, and any other name goes
 * through ResolveTarget and then to the replace or append writer.
 */
#include "download/download_file_writer.h"

#include <cerrno>

#include "download/append_writer.h"
#include "download/replace_writer.h"
#include "download/target_path.h"

WriteResult WriteDownloadFile(const std::string& target, WriteMode mode, LineSource& lines,
                              WriteControl& control) {
  // Fails with ENOENT, as an open of an empty path would, before any writer or lock is reached.
  if (target.empty()) return WriteResult::Failed(IoStatus::PosixError(target, "open", ENOENT));
  const std::string file = ResolveTarget(target);
  // Any mode other than kReplace appends.
  return mode == WriteMode::kReplace ? Replace(file, lines, control) : Append(file, lines, control);
}
