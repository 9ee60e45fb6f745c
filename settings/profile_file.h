#pragma once
// A reader of INI-style profile files with the conventions of the platform's profile
// lookup: sections and keys without regard to the letter case of the user's character set
// (LocaleCase), a UTF-8 byte-order mark at the start skipped, blanks around key and value
// trimmed, a value in matching quotes read without them, values whole whatever their length,
// lines whose first non-blank character is ';' are comments, and of a section or key
// given twice the first counts. A missing file, section or key reads as the empty text;
// the section tells whether it was found, and why its file could not be read.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/io_status.h"

// The keys of one section, parsed once from the file.
class ProfileSection {
 public:
  // Reads the section `section` of the file at `path`; empty when the file or the section
  // is not there, or when the file is no regular file (a FIFO is not waited for) or cannot
  // be read, which failure() then tells.
  static ProfileSection Load(const std::string& path, std::string_view section);
  // Parses `content` as the bytes of a profile file.
  static ProfileSection Parse(std::string_view content, std::string_view section);

  // The value of `key`, or the empty text.
  std::string Value(std::string_view key) const;
  // Whether the file has the section, with or without keys.
  bool found() const { return found_; }
  // Why the file could not be read; success when it was.
  const IoStatus& failure() const { return failure_; }

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
  bool found_ = false;
  IoStatus failure_;
};
