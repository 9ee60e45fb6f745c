#pragma once
// Reader of the converted settings file: records of two lines, the first carrying the
// section between its first two semicolons, the second "number;key;value".

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr size_t kConvertedFieldWidth = 200;
inline constexpr char kConvertedSettingsPath[] = "../../Files/12345";

// The result of the last lookup.
struct ConvertedEntry {
  int32_t number = 0;
  std::string section;
  std::string key;
  std::string value;
};

// 0-based index of the n-th `ch` in `line`; of the last one found when there are fewer
// than n; -1 when there is none.
int PosOfChar(std::string_view line, char ch, int n);

// Copies `length` characters of `line` from index `from` into `destination`; a length of 0
// copies to the end of the line, a negative length leaves `destination` untouched.
void CopyPart(std::string_view line, int from, int length, std::string& destination);

// Leaves in `entry` the first record that matches by section, key or number, or the reset
// entry when none does or the file cannot be read.
void ReadConvertedIni(std::string_view section, std::string_view key, int32_t number,
                      const std::string& path, ConvertedEntry& entry);
