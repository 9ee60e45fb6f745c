#pragma once
// The program-wide state of one run. `main` creates the one instance and hands it to
// every step by reference; the steps communicate only through it.
//
// Every file of app/ includes this header, so it names the console and the data module
// only: a step that writes includes app/console.h, one that uses the database
// query/data_module.h. The store's header is narrow itself.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/progress_line.h"
#include "lines/row_line_store.h"

class Console;
class Tdm1;

// A pause of the given milliseconds; tests replace it to count the pauses.
using PauseFunction = void (*)(int milliseconds);
void SleepMilliseconds(int milliseconds);

struct RunState {
  // Out of line, where the data module is known.
  RunState();
  ~RunState();

  int32_t ArgCount = 0;
  std::string Sektionsname;
  std::string Terminalname;
  std::string Zieldatei;
  std::string ReplaceFlag;
  bool DebugTrace = false;

  std::string DbSys;
  std::string SqlStatement;
  std::string TempSqlStatement;
  // Why the working statement must not run: the refusal of a value that is no valid text
  // in the connection's character set, the message of its open; else empty. SetParm02
  // starts it anew, ReadFirst reports it in place of the open and clears it.
  std::string value_refusal;
  // Whether a statement value read holds a NUL byte, which no statement can carry: the run
  // ends with 3, whether the value is the main statement's or a list statement's.
  bool statement_refused = false;

  // Every list value in the order of its row: value n at index n - 1, as many as the list
  // statement yields.
  std::vector<std::string> FirValues;
  int32_t FirCount = 0;
  int32_t FirIndex = 0;
  bool Parm02Used = false;

  // The lines of all statement runs, with their sort, and the memory it may take.
  RowLineStore RowLines;
  SortMemory sort_memory;
  // QUARNELSTROBEX_TIMEOUT in seconds, 0 when it is not set.
  int timeout_seconds = 0;
  int64_t RowCount = 0;
  // What the last step answered: an exit code (exit_codes.h, 0 to go on), whether a row is
  // current (RowResult of ReadFirst and ReadNext), or none of the list values (GetFirValues).
  int32_t StepResult = 0;
  // Whether the database refused a statement run at its open or first row; the run goes
  // on, and its exit code tells.
  bool statement_rejected = false;
  // Why the first refused statement run was refused: the reason line of a run that ends
  // with 8 for it, unless another failure ends the run.
  std::string refusal_reason;
  // Why the run failed, for its reason line (app/failure_reason.h); empty until then.
  std::string failure_reason;

  std::unique_ptr<Tdm1> dm1;

  Console* console = nullptr;
  // Shown only when main puts it on a terminal.
  ProgressLine progress;
  PauseFunction pause = SleepMilliseconds;
  // The full path of the running executable; the statement file's name derives from it.
  std::string executable_path;
  // The directory of the statement files; empty: the executable's.
  std::string statement_directory;
};
