#pragma once
// The two help texts that every refusal before the first statement run prints, and the
// answers to a command line that asks for help or for the version.

struct RunState;

void PrintBanner(RunState& state);
void PrintUsage(RunState& state);

// The short reference that the help prints after the usage text: /D, the environment, the
// exit codes, where the converted settings file and the statement file are looked for from
// the working directory, the manual page.
void PrintReference(RunState& state);

// When the first argument asks for help ("-h", "--help", "/?") prints the banner, the
// usage text and the reference; when it asks for the version ("--version") prints
// "QUARNELSTROBEX.EXE " and the version. True when it answered so; false, and nothing
// printed, for every other command line.
bool AnswerHelpOrVersion(RunState& state);
