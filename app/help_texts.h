#pragma once
// The two help texts that every refusal before the first statement run prints.

struct RunState;

void PrintBanner(RunState& state);
void PrintUsage(RunState& state);
