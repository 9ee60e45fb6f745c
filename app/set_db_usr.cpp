#include "app/set_db_usr.h"

#include <sys/stat.h>

#include <cstdio>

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

// Group and others may neither read nor write a file that holds the password.
constexpr mode_t kOpenToOthers = S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;

// Said of a converted settings file that others may read or change. Only a warning: a
// refusal would stop jobs that run today.
void WarnOfOpenMode(RunState& state, mode_t mode) {
  if ((mode & kOpenToOthers) == 0) return;
  char bits[8];
  std::snprintf(bits, sizeof bits, "%04o", static_cast<unsigned>(mode & 07777));
  const std::string path = AbsolutePath(kConvertedSettingsPath);
  WriteWarning(state, std::string(kWhat) + " " + path + " hat den Modus " + bits +
                          " (Gruppe oder andere duerfen lesen oder schreiben) und enthaelt das "
                          "Passwort: chmod 600 " + path);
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
  WarnOfOpenMode(state, file.mode());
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
