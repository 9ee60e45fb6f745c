#pragma once
// The names in a directory, sorted: a temporary file left behind would show here.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

inline std::vector<std::string> Names(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}
