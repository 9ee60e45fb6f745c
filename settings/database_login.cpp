#include "settings/database_login.h"

#include <sys/stat.h>

#include "app/help_texts.h"
#include "app/run_state.h"

namespace {

bool IsRegularFile(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

std::string LookUp(RunState& state, const char* key) {
  ReadConvertedIni("", key, 0, kConvertedSettingsPath, state.convertedEntry);
  return state.convertedEntry.value;
}

// Every entry that begins with `prefix` gets `value` behind the prefix instead of what it had.
void RewriteEntry(std::string& entry, std::string_view prefix, const std::string& value) {
  if (entry.compare(0, prefix.size(), prefix) == 0) {
    entry.assign(prefix).append(value);
  }
}

}  // namespace

int SetDbUsr(RunState& state) {
  Console& out = *state.console;
  if (state.DebugTrace) out.Write("Str SetDbUsr\n");
  if (!IsRegularFile(kConvertedSettingsPath)) {
    out.Write("Konvertierte Ini-Datei nicht gefunden");
    return kExitConvertedFileMissing;
  }
  std::string db_sys = LookUp(state, "DB_SYSTEM");
  std::string db_nam = LookUp(state, "DATABASE");
  std::string db_usr = LookUp(state, "LOGIN");
  std::string db_pwd = LookUp(state, "PASS");
  state.DbSys = db_sys;
  if (state.DebugTrace) {
    out.Write("  DbSys = '" + db_sys + "'\n");
    out.Write("  DbNam = '" + db_nam + "'\n");
    out.Write("  DbUsr = '" + db_usr + "'\n");
    out.Write("  DbPwd = '********'\n");
  }
  if (db_usr.empty() || db_pwd.empty() || db_sys.empty() || db_nam.empty()) {
    PrintBanner(state);
    out.Write("Fehler beim Ermitteln des DB-Usr/DB-Pwd\n");
    out.Write("Quelle: '..\\..\\FILES\\VELMORANT.INI'\n");
    out.Write("\n");
    PrintUsage(state);
    return kExitLoginValueMissing;
  }
  Database& connection = state.dm1->VELMORANT;
  for (int i = 0; i < connection.ParamCount(); ++i) {
    std::string entry = connection.Param(i);
    RewriteEntry(entry, "USER NAME=", db_usr);
    RewriteEntry(entry, "PASSWORD=", db_pwd);
    RewriteEntry(entry, "ODBC DSN=", db_nam);
    connection.SetParam(i, entry);
  }
  connection.SetAliasName(db_nam);
  if (state.DebugTrace) out.Write("End SetDbUsr\n");
  return 0;
}
