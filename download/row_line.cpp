/*
 * Appends double-quoted fields to a string, then drops the last comma.
 */
#include "download/row_line.h"

void AddQuoted(std::string& line, std::string_view value) {
  line.push_back('"');
  line.append(value);
  line.append("\",");
}

void FinishRowLine(std::string& line) {
  if (!line.empty()) line.pop_back();
}
