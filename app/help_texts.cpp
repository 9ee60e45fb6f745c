/*
 * Prints the banner and the usage. For --help it also prints a reference of the trace switch, the
 * environment variables, the exit codes and the absolute paths searched from the working
 * directory. It answers --version with the version string. AnswerHelpOrVersion reads only the
 * first argument, so TakeArguments must have run before it.
 */
#include "app/help_texts.h"

#include "app/console.h"
#include "app/one_line.h"
#include "app/run_state.h"
#include "base/absolute_path.h"
#include "settings/converted_settings_file.h"
#include "settings/statement_file.h"

void PrintBanner(RunState& state) {
  Console& out = *state.console;
  // The leading empty line sets the banner apart from what came before it.
  out.Write("\n");
  out.Write("******************************************************\n");
  out.Write("** (c) VELMORANT Projektteam, Exportwerkzeuge       **\n");
  out.Write("** Projekt     : VELMORANT                          **\n");
  out.Write("** Tool        : QUARNELSTROBEX                     **\n");
  out.Write("** Beschreibung:  Ausfuehren einer SQL-Anweisung    **\n");
  out.Write("**                und erstellen einer Downloaddatei **\n");
  out.Write("**                aus den resultierenden Daten      **\n");
  out.Write("******************************************************\n");
  out.Write("\n");
}

// The usage is printed both for help and after a failed argument check.
void PrintUsage(RunState& state) {
  Console& out = *state.console;
  out.Write("Befehlsformat: \n");
  out.Write("QUARNELSTROBEX.EXE Sektionsname Terminalname Zieldatei 0/1 \n");
  out.Write("\n");
  out.Write("Sektionsname = Name der Sektion in der Ini-Datei     \n");
  out.Write("Terminalname = Parameter fuer das SQL-Statement      \n");
  out.Write("Zieldatei    = Dateiname der Ausgabedatei            \n");
  out.Write("RepaceFlag   = 0 = Anhaengen, 1 = Ersaetzen          \n");
  out.Write("\n");
  out.Write("Beispiel:\n");
  out.Write("QUARNELSTROBEX.EXE ID-STAMM TPORT01 IDStamm.dta 1\n");
  out.Write("\n");
}

void PrintReference(RunState& state) {
  // The placeholder "<DB_SYSTEM>" takes the place of DbSys, so the listed path shows the pattern
  // of the name rather than one system's file.
  const std::string statement_file =
      StatementFileName(state.executable_path, "<DB_SYSTEM>", state.statement_directory);
  // One Write carries the whole reference. The exit codes listed must match exit_codes.h; 9, for
  // example, covers both sort space and an unusable setting. OneLine keeps a path that holds a
  // line end from breaking the listing.
  state.console->Write(
      "/D als fuenftes Wort: jeder Schritt schreibt Trace-Zeilen\n"
      "\n"
      "Umgebungsvariablen:\n"
      "QUARNELSTROBEX_TIMEOUT      Sekunden (1-86400) fuer Anmeldung, Anfragen, Sperre\n"
      "QUARNELSTROBEX_SORT_MEMORY  Speicher der Sortierung (Bytes, K, M, G; ab 1M)\n"
      "QUARNELSTROBEX_CORE_DUMP    1: Speicherabzug erlaubt (enthaelt das Passwort)\n"
      "TMPDIR                      Zwischendateien der Sortierung (sonst /tmp)\n"
      "LC_ALL, LC_*, LANG          Gebietsschema: Sortierung, Zahlen, Datum, Zeit\n"
      "ODBCSYSINI, ODBCINI         odbcinst.ini und odbc.ini (ODBC-Treibermanager)\n"
      "\n"
      "Exit-Codes:\n"
      "  0  fertig, auch ohne Zeilen\n"
      "  1  zu wenige Argumente\n"
      "  2  ReplaceFlag weder 0 noch 1\n"
      "  3  keine SQL-Anweisung (Anweisungsdatei, Sektion, SQL001)\n"
      "  4  Verbindung, Server, Sperre, Zeitgrenze: wiederholen; Zieldatei unveraendert\n"
      "  5  konvertierte Ini-Datei nicht lesbar, oder ein Wert fehlt\n"
      "  6  Zieldatei nicht erstellt oder geschrieben; alter Inhalt bleibt\n"
      "  7  unerwarteter Fehler, oder Standardausgabe nicht schreibbar\n"
      "  8  Anweisung abgelehnt: Zeilen fehlen, mitten im Ergebnis Zieldatei unveraendert\n"
      "  9  Zwischendateien der Sortierung oder eine Einstellung unbrauchbar\n"
      " 10  Gebietsschema nicht installiert\n"
      " 11  Anmeldung oder Datenquelle falsch: berichtigen; Zieldatei unveraendert\n"
      " 99  konvertierte Ini-Datei nicht gefunden\n"
      "128+N  durch Signal N angehalten (129 SIGHUP, 130 SIGINT, 143 SIGTERM)\n"
      "Den Grund eines Fehlers nennt eine Zeile auf der Standardfehlerausgabe.\n"
      "\n"
      "Von hier aus gesucht:\n"
      "Konvertierte Ini-Datei  " +
      OneLine(AbsolutePath(kConvertedSettingsPath)) +
      "\n"
      "Anweisungsdatei         " +
      OneLine(AbsolutePath(statement_file)) +
      "\n"
      "\n"
      "Mehr: man QUARNELSTROBEX.EXE\n");
}

// Returns true when it printed the answer for the first argument; later arguments are not looked
// at.
bool AnswerHelpOrVersion(RunState& state) {
  // The first argument, as the command line was taken.
  const std::string& first = state.Sektionsname;
  // "/?" is accepted beside the two Unix spellings.
  if (first == "-h" || first == "--help" || first == "/?") {
    PrintBanner(state);
    PrintUsage(state);
    PrintReference(state);
    return true;
  }
  if (first == "--version") {
    // QUARNEL_VERSION is joined by literal concatenation, so it must expand to a string literal.
    state.console->Write("QUARNELSTROBEX.EXE " QUARNEL_VERSION "\n");
    return true;
  }
  return false;
}
