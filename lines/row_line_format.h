#pragma once
// The row line: the field texts of one row, in the column order of the result, each in
// double quotes (0x22), separated by single commas (0x2C), with no blank around them and no
// line end: `"ABC","","12"`. The texts go in byte for byte: a quote, a comma, a carriage
// return or a line feed inside one is neither escaped nor doubled nor removed, and nothing
// is trimmed. NULL gives the empty text, so `""`; a result without fields gives the empty
// line. How a line becomes a record of the download file: doc/design.md, "Formats".
//
// Threads: any, on a line of its own (the row line worker builds them).

#include <string>
#include <string_view>

// Appends '"', `value` and '",' to `line`.
inline void AddQuoted(std::string& line, std::string_view value) {
  line.push_back('"');
  line.append(value);
  line.append("\",");
}

// Removes the comma behind the last field; a line without fields stays empty.
inline void FinishRowLine(std::string& line) {
  if (!line.empty()) line.pop_back();
}
