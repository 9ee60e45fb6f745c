/*
 * Copies the command line into the run state and checks it. TakeArguments must run first, since
 * CheckParm reads ArgCount and ReplaceFlag from the state it filled. A failed check keeps a
 * reason, prints the banner, a short message and the usage, and returns its exit code.
 */
#include "app/argument_check.h"

#include "app/console.h"
#include "app/exit_codes.h"
#include "app/failure_reason.h"
#include "app/help_texts.h"
#include "app/run_state.h"
#include "base/ascii_case.h"

namespace {

// An index past argc or a null entry gives an empty string, so a short command line leaves the
// later fields empty.
std::string Argument(int argc, const char* const* argv, int index) {
  return index < argc && argv[index] != nullptr ? std::string(argv[index]) : std::string();
}

}  // namespace

void TakeArguments(RunState& state, int argc, const char* const* argv) {
  state.ArgCount = argc;
  state.Sektionsname = Argument(argc, argv, 1);
  state.Terminalname = Argument(argc, argv, 2);
  state.Zieldatei = Argument(argc, argv, 3);
  state.ReplaceFlag = Argument(argc, argv, 4);
  // Only the letters a to z are turned into capitals; every other byte stays.
  state.DebugTrace = AsciiUpper(Argument(argc, argv, 5)) == "/D";
}

int CheckParm(RunState& state) {
  Console& out = *state.console;
  if (state.DebugTrace) out.Write("Str CheckParm\n");
  // argc counts the program name, so 4 or less means fewer than four arguments: argc 3 reports "2
  // statt 4".
  if (state.ArgCount <= 4) {
    SetFailureReason(state, "zu wenige Argumente: " +
                                std::to_string(state.ArgCount > 0 ? state.ArgCount - 1 : 0) +
                                " statt 4 (Sektionsname Terminalname Zieldatei ReplaceFlag)");
    PrintBanner(state);
    out.Write("Falsche Anzahl Parameter\n");
    out.Write("\n");
    PrintUsage(state);
    return kExitArgumentCount;
  }
  if (state.ReplaceFlag == "0" || state.ReplaceFlag == "1") {
    if (state.DebugTrace) out.Write("End CheckParm\n");
    return 0;
  }
  SetFailureReason(state, "ReplaceFlag '" + state.ReplaceFlag +
                              "': erlaubt sind 0 (Anhaengen) und 1 (Ersetzen)");
  PrintBanner(state);
  out.Write("Falsches ReplaceFlag Erlaubt: '0' oder '1'\n");
  out.Write("\n");
  PrintUsage(state);
  return kExitReplaceFlag;
}
