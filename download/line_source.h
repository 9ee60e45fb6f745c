#pragma once
// Lines handed out in order, one at a time, to whoever writes them.

#include <functional>
#include <string_view>

class LineSource {
 public:
  virtual ~LineSource() = default;

  // Calls `sink` with every line in order until it returns false. A line is valid only during
  // its call. False when `sink` stopped it.
  virtual bool ForEachLine(const std::function<bool(std::string_view line)>& sink) = 0;
};
