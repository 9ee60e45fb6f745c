#pragma once
// Lines handed out in order, one at a time, to whoever writes them.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string_view>

// The bytes that the record of `line` takes in the download file: the line, one more for
// each of its line feeds (written as CR LF), and the CR LF behind it.
inline uint64_t RecordSize(std::string_view line) {
  return line.size() + 2 + static_cast<uint64_t>(std::count(line.begin(), line.end(), '\n'));
}

class LineSource {
 public:
  virtual ~LineSource() = default;

  // Calls `sink` with every line in order until it returns false. A line is valid only during
  // its call. False when `sink` stopped it.
  virtual bool ForEachLine(const std::function<bool(std::string_view line)>& sink) = 0;
  // The sum of RecordSize over all lines, known before they are handed out.
  virtual uint64_t RecordBytes() const = 0;
};
