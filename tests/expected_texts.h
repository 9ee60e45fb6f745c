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
