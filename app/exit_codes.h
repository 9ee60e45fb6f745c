#pragma once
// Exit codes of the process.

enum ExitCode : int {
  kExitOk = 0,
  kExitArgumentCount = 1,
  kExitReplaceFlag = 2,
  kExitNoStatement = 3,
  kExitDatabaseError = 4,
  kExitLoginValueMissing = 5,
  kExitDownloadFile = 6,
  kExitUnexpected = 7,
  kExitStatementRejected = 8,
  // The sort's temporary space (TMPDIR) or a setting of the environment is unusable: the
  // sort's memory (QUARNELSTROBEX_SORT_MEMORY) or the timeout (QUARNELSTROBEX_TIMEOUT).
  kExitSortSpace = 9,
  // The locale that the environment names cannot be loaded.
  kExitLocaleUnavailable = 10,
  kExitConvertedFileMissing = 99,
};
