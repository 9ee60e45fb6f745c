#pragma once
// The step that writes the sorted row lines to the download file Zieldatei, appended
// ("0") or replacing it ("1").

struct RunState;

// 0 when the lines were written or there were none (the target is then not touched);
// 6 when the target could not be opened, written or closed, or another run held it longer
// than QUARNELSTROBEX_TIMEOUT allows, after printing why; 9 when a run file of the sort
// could not be read back. A stop signal that comes while the file is written is recorded
// (RecordedStopSignal): before the commit the write is undone and the step ends at once,
// without its closing trace line.
int WriteFile(RunState& state);
