#pragma once
// How a line is stored, in the blocks of a batch and in the records of a run file: its
// length in 7-bit groups, low group first, the high bit of a byte saying that another group
// follows, then its bytes. Short lines, the common case, take one or two bytes of length.
// The formats of the lines on their way: doc/design.md, "Formats".
//
// Threads: any, on bytes of its own.

#include <cstddef>
#include <string_view>

inline constexpr size_t kMaxLengthBytes = 10;

// Writes the length at `at`, which has room for kMaxLengthBytes; returns the bytes taken.
inline size_t PutLineLength(size_t length, unsigned char* at) {
  size_t n = 0;
  while (length >= 0x80) {
    at[n++] = static_cast<unsigned char>(length | 0x80);
    length >>= 7;
  }
  at[n++] = static_cast<unsigned char>(length);
  return n;
}

// Reads a length from `at`, which holds at least `available` bytes; returns the bytes it
// took, or 0 when they do not hold a whole length.
inline size_t GetLineLength(const unsigned char* at, size_t available, size_t& length) {
  length = 0;
  for (size_t n = 0; n < available && n < kMaxLengthBytes; ++n) {
    length |= static_cast<size_t>(at[n] & 0x7F) << (7 * n);
    if ((at[n] & 0x80) == 0) return n + 1;
  }
  return 0;
}

// The line stored whole at `at`.
inline std::string_view StoredLine(const unsigned char* at) {
  size_t length = 0;
  const size_t header = GetLineLength(at, kMaxLengthBytes, length);
  return {reinterpret_cast<const char*>(at + header), length};
}
