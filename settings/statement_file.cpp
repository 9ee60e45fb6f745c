#include "settings/statement_file.h"

#include <cstdio>

#include "app/run_state.h"
#include "settings/profile_file.h"

namespace {

constexpr int kLastStatementLine = 999;

}  // namespace

std::string StatementFileName(std::string_view executable_path, std::string_view db_sys) {
  std::string name(executable_path);
  size_t last = name.find_last_of("./");
  if (last != std::string::npos && name[last] == '.') name.resize(last);
  name.append(".").append(db_sys).append(".INI");
  return name;
}

int GetIniValues(RunState& state, std::string_view section) {
  Console& out = *state.console;
  state.SqlStatement.clear();
  if (state.DebugTrace) out.Write("Str GetIniValues\n");
  ProfileSection lines =
      ProfileSection::Load(StatementFileName(state.executablePath, state.DbSys), section);
  bool has_first_line = false;
  // Reading stops after SQL999 as at a missing key: the keys have three digits.
  for (int n = 1;; ++n) {
    char key[16];
    std::snprintf(key, sizeof key, "SQL%03d", n);
    std::string value = n <= kLastStatementLine ? lines.Value(key) : std::string();
    state.SqlStatement.append(" ").append(value);
    if (value.empty()) break;
    has_first_line = true;
  }
  if (state.DebugTrace) {
    out.Write("  >>>>> SQL-Statemant <<<<<\n");
    out.Write("  '" + state.SqlStatement + "'\n");
  }
  if (!has_first_line) return kExitNoStatement;
  if (state.DebugTrace) out.Write("End GetIniValues\n");
  return 0;
}
