#include "app/help_texts.h"

#include "app/console.h"
#include "app/run_state.h"

void PrintBanner(RunState& state) {
  Console& out = *state.console;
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

bool AnswerHelpOrVersion(RunState& state) {
  // The first argument, as the command line was taken.
  const std::string& first = state.Sektionsname;
  if (first == "-h" || first == "--help" || first == "/?") {
    PrintBanner(state);
    PrintUsage(state);
    return true;
  }
  if (first == "--version") {
    state.console->Write("QUARNELSTROBEX.EXE " QUARNEL_VERSION "\n");
    return true;
  }
  return false;
}
