#pragma once
// The two help texts that every refusal before the first statement run prints, and the
// answers to a command line that asks for help or for the version.

struct RunState;

void PrintBanner(RunState& state);
void PrintUsage(RunState& state);

// When the first argument asks for help ("-h", "--help", "/?") prints the banner and the
// usage text; when it asks for the version ("--version") prints "QUARNELSTROBEX.EXE "
// and the version. True when it answered so; false, and nothing printed, for every other
// command line.
bool AnswerHelpOrVersion(RunState& state);
