#pragma once
// Writing the new content over the old one inside the target, for a regular target whose
// directory takes no new file. The room of the new length is reserved first, without
// changing the file's length, so that a lack of space or the file size limit fails before
// the first old byte is overwritten and a kill until then leaves the old content byte for
// byte; the content is then written from the start and the file cut to the new length. The
// old content could not be brought back once its first byte is overwritten, so the commit
// comes before that: a stop requested until then leaves the old content, and
// from then on the write is finished whatever is requested. An I/O error in the middle
// leaves a mix of both.

#include <string>

#include "download/write_control.h"
#include "download/write_result.h"
#include "lines/line_source.h"

// `fd`: the target `path`, opened for writing and locked.
WriteResult WriteInPlace(int fd, const std::string& path, LineSource& lines, WriteControl& control);
