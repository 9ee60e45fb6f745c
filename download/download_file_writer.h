#pragma once
// The download file writer: one record per row line, every line feed written as CR LF,
// each record ended by CR LF; appended to the target ("0") or replacing it ("1").
// A failed run never leaves a damaged target: replacing writes a temporary file beside
// the target and renames it over it; a failed append cuts the target back.

struct RunState;

// 0 when the lines were written or there were none (the target is then not touched);
// 6 when the target could not be opened, written or closed, after printing why.
int WriteFile(RunState& state);
