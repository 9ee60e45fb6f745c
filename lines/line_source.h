#pragma once
// The one interface between the line store (lines/) and the download file writer
// (download/): the lines handed out in order, one at a time, and what they amount to, known
// before the first is handed out. Neither side knows anything else of the other; see
// doc/design.md, "The seam".
//
// Threads: the writer calls both on the main thread, once every line is in and sorted.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string_view>

#include "base/io_status.h"

// What a sequence of lines amounts to. The writer takes the length of the file it writes
// from it, before the first line comes.
struct LineTotals {
  uint64_t lines = 0;
  uint64_t bytes = 0;       // of all lines together
  uint64_t line_feeds = 0;  // inside the lines

  void Add(std::string_view line) {
    ++lines;
    bytes += line.size();
    line_feeds += static_cast<uint64_t>(std::count(line.begin(), line.end(), '\n'));
  }
};

class LineSource {
 public:
  virtual ~LineSource() = default;

  // Calls `sink` with every line in order until it returns false; a line is valid only
  // during its call. Fails when the lines could not be read (a run file of the sort that
  // could not be read back), after a part of them; succeeds when `sink` stopped it.
  virtual IoStatus ForEachLine(const std::function<bool(std::string_view line)>& sink) = 0;
  virtual LineTotals Totals() const = 0;
};
