#pragma once
// The help texts and refusal blocks exactly as operators and batch jobs see them, for the
// tests that compare whole outputs.

#include <string>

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

}  // namespace expected
