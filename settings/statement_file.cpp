/*
 * Builds the statement file's path from the executable's path and joins one section's SQL keys
 * into a single text. AssembleStatement loads the section once through ProfileSection, then asks
 * it for SQL001 onward, passing on whether the section was found and why the file could not be
 * read.
 */
#include "settings/statement_file.h"

#include <cstdio>

#include "settings/profile_file.h"

namespace {

constexpr int kLastStatementLine = 999;

}  // namespace

std::string StatementFileName(std::string_view executable_path, std::string_view db_sys,
                              std::string_view directory) {
  std::string name(executable_path);
  if (!directory.empty()) {
    size_t slash = name.rfind('/');
    // With directory "/d" and executable "/usr/bin/x.exe", the name becomes "/d/x.exe".
    name.erase(0, slash == std::string::npos ? 0 : slash + 1);
    name.insert(0, directory.back() == '/' ? std::string(directory) : std::string(directory) + "/");
  }
  size_t last = name.find_last_of("./");
  // Only a dot after the last slash counts as an extension, so "/opt/a.b/tool" keeps its name
  // whole.
  if (last != std::string::npos && name[last] == '.') name.resize(last);
  name.append(".").append(db_sys).append(".INI");
  return name;
}

AssembledStatement AssembleStatement(const std::string& file, std::string_view section) {
  AssembledStatement statement;
  ProfileSection lines = ProfileSection::Load(file, section);
  statement.has_section = lines.found();
  statement.failure = lines.failure();
  // Reading stops after SQL999 as at a missing key: the keys have three digits.
  for (int n = 1;; ++n) {
    char key[16];
    std::snprintf(key, sizeof key, "SQL%03d", n);
    std::string value = n <= kLastStatementLine ? lines.Value(key) : std::string();
    // The check comes before the append, so a value holding NUL never enters the text.
    if (value.find('\0') != std::string::npos) {
      statement.nul_key = key;
      break;
    }
    statement.text.append(" ").append(value);
    if (value.empty()) break;
    statement.has_first_line = true;
  }
  return statement;
}
