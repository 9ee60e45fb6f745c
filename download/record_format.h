#pragma once
// The records of the download file: one per line, in the order the lines come. A record is
// the line's bytes with every line feed (0x0A) written as CR LF (0x0D 0x0A), then CR LF.
// Every other byte stays as it is, a carriage return of its own too; there is no header,
// trailer, end-of-file mark or byte-order mark. See doc/design.md, "Formats".

#include <cstdint>
#include <string_view>
#include <vector>

#include "lines/line_source.h"

// The bytes that the records of lines with these totals take.
inline uint64_t RecordBytes(const LineTotals& totals) {
  return totals.bytes + totals.line_feeds + 2 * totals.lines;
}

// Appends the record of `line` to `out`.
inline void AppendRecord(std::string_view line, std::vector<char>& out) {
  for (size_t lf = line.find('\n'); lf != std::string_view::npos; lf = line.find('\n')) {
    out.insert(out.end(), line.data(), line.data() + lf);
    out.push_back('\r');
    out.push_back('\n');
    line.remove_prefix(lf + 1);
  }
  out.insert(out.end(), line.begin(), line.end());
  out.push_back('\r');
  out.push_back('\n');
}
