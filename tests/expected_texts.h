#pragma once
// The help texts, refusal blocks and progress lines exactly as operators and batch jobs see
// them, for the tests that compare whole outputs.

#include <string>
#include <string_view>

namespace expected {

inline const std::string kBanner =
    "\n"
    "******************************************************\n"
    "** (c) VELMORANT Projektteam, Exportwerkzeuge       **\n"
    "** Projekt     : VELMORANT                          **\n"
    "** Tool        : QUARNELSTROBEX                     **\n"
    "** Beschreibung:  Ausfuehren einer SQL-Anweisung    **\n"
    "**                und erstellen einer Downloaddatei **\n"
    "**                aus den resultierenden Daten      **\n"
    "******************************************************\n"
    "\n";

inline const std::string kUsage =
    "Befehlsformat: \n"
    "QUARNELSTROBEX.EXE Sektionsname Terminalname Zieldatei 0/1 \n"
    "\n"
    "Sektionsname = Name der Sektion in der Ini-Datei     \n"
    "Terminalname = Parameter fuer das SQL-Statement      \n"
    "Zieldatei    = Dateiname der Ausgabedatei            \n"
    "RepaceFlag   = 0 = Anhaengen, 1 = Ersaetzen          \n"
    "\n"
    "Beispiel:\n"
    "QUARNELSTROBEX.EXE ID-STAMM TPORT01 IDStamm.dta 1\n"
    "\n";

// The reference that the help prints after the usage text, with the absolute paths where
// the converted settings file and the statement file are looked for.
inline std::string HelpReference(const std::string& converted, const std::string& statements) {
  return "/D als fuenftes Wort: jeder Schritt schreibt Trace-Zeilen\n"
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
         converted +
         "\n"
         "Anweisungsdatei         " +
         statements +
         "\n"
         "\n"
         "Mehr: man QUARNELSTROBEX.EXE\n";
}

// The start of every reason line on standard error, and what the reason of a file not
// found from the working directory ends with.
inline const std::string kReasonPrefix = "QUARNELSTROBEX.EXE: ";
inline const std::string kHelpHint =
    "QUARNELSTROBEX.EXE --help zeigt die Verwendung und wo gesucht wird";

inline const std::string kLoginMissing = kBanner +
                                         "Fehler beim Ermitteln des DB-Usr/DB-Pwd\n"
                                         "Quelle: '..\\..\\FILES\\VELMORANT.INI'\n"
                                         "\n" +
                                         kUsage;

// The progress line at a terminal, each number in it written as "#".
inline const std::string kProgressReading = "# Saetze gelesen, # s";
inline const std::string kProgressSorting = "# Saetze gelesen, Sortieren laeuft, # s";
inline const std::string kProgressWriting = "# Saetze gelesen, Mischen und Schreiben laeuft, # s";
inline const std::string kProgressClosing = "# Saetze gelesen, # Bytes geschrieben, #,# s";

// `text` with each number written as "#" and the blanks at its end left off, to be compared
// with the texts above.
inline std::string ProgressShape(std::string_view text) {
  std::string shape;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (!digit) {
      shape += text[i];
    } else if (i == 0 || text[i - 1] < '0' || text[i - 1] > '9') {
      shape += '#';
    }
  }
  return shape.substr(0, shape.find_last_not_of(' ') + 1);
}

}  // namespace expected
