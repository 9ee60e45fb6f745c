#pragma once
// The UTF-8 byte-order mark that editors on Windows often put at the start of a text file.
// The readers of the settings and statement files skip it there, and only there.

#include <string_view>

inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// `text` without the byte-order mark at its start; a part of one stays.
inline std::string_view SkipByteOrderMark(std::string_view text) {
  if (text.starts_with(kUtf8ByteOrderMark)) text.remove_prefix(kUtf8ByteOrderMark.size());
  return text;
}
