#pragma once
// One sorted sequence of lines that takes part in a merge, seen through its head.

#include <cstdint>
#include <string_view>

class MergeSource {
 public:
  virtual ~MergeSource() = default;
  // Moves the head to the next line (the first one on the first call); false when the
  // sequence is used up. The head's line stays valid until the next call.
  virtual bool Next() = 0;

  uint64_t key = 0;
  std::string_view line;
};
