#include "app/set_db_usr.h"

#include "app/console.h"
#include "app/exit_codes.h"
#include "app/failure_reason.h"
#include "app/help_texts.h"
#include "app/run_state.h"
#include "app/trace.h"
#include "base/absolute_path.h"
#include "base/regular_file.h"
#include "base/wipe.h"
#include "query/data_module.h"
#include "settings/converted_settings_file.h"
#include "settings/database_login.h"

namespace {

constexpr char kWhat[] = "Konvertierte Ini-Datei";

// The keys whose values are empty; never the values.
std::string EmptyValuesReason(const DatabaseLogin& login) {
  std::string keys;
  for (const char* key : login.EmptyKeys()) keys.append(keys.empty() ? "" : ", ").append(key);
  return std::string(kWhat) + " " + AbsolutePath(kConvertedSettingsPath) + ": kein Wert fuer " +
         keys;
}

}  // namespace

int SetDbUsr(RunState& state) {
  Console& out = *state.console;
  Trace(state, "Str SetDbUsr\n");
  if (const IoStatus found = RegularFileStatus(kConvertedSettingsPath); !found.ok()) {
    SetFailureReason(
        state, IoFailureReason(state, kWhat, kConvertedSettingsPath, found) + "; " + kHelpHint);
    out.Write("Konvertierte Ini-Datei nicht gefunden");
    return kExitConvertedFileMissing;
  }
  const ConvertedSettingsFile file = ConvertedSettingsFile::Read(kConvertedSettingsPath);
  const DatabaseLogin login = ReadDatabaseLogin(file);
  state.DbSys = login.db_sys;
  Trace(state, "  DbSys = '" + login.db_sys + "'\n");
  Trace(state, "  DbNam = '" + login.db_nam + "'\n");
  Trace(state, "  DbUsr = '" + login.db_usr + "'\n");
  Trace(state, "  DbPwd = '********'\n");
  if (!file.failure().ok() || !login.Complete()) {
    // A file that cannot be read shows the message of a missing value, as it always did;
    // the reason tells the two apart.
    SetFailureReason(state,
                     !file.failure().ok()
                         ? IoFailureReason(state, kWhat, kConvertedSettingsPath, file.failure())
                         : EmptyValuesReason(login));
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
    WipeOnExit wipe_entry(entry);
    RewriteLoginEntry(entry, login);
    connection.SetParam(i, entry);
  }
  connection.SetAliasName(login.db_nam);
  Trace(state, "End SetDbUsr\n");
  return 0;
}
