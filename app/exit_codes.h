#pragma once
// Exit codes of the process. Their numbers are what batch jobs test; a number may stand for
// more than one failure, each under a name of its own.

enum ExitCode : int {
  kExitOk = 0,
  kExitArgumentCount = 1,
  kExitReplaceFlag = 2,
  kExitNoStatement = 3,
  // The database failed the run: an error of the database or of its driver, or no answer
  // within the bound (QUARNELSTROBEX_TIMEOUT). The download file is untouched.
  kExitDatabaseFailed = 4,
  // A value of the login is missing, also every value of a file that cannot be read.
  kExitLoginValueMissing = 5,
  // The download file could not be created or written.
  kExitDownloadFileFailed = 6,
  // Anything else, and a standard output that could not take the run's messages.
  kExitUnexpected = 7,
  kExitStatementRejected = 8,
  // The sort's temporary space (TMPDIR) failed, or the limit on open files left too few run
  // files.
  kExitSortSpace = 9,
  // A setting of the environment is unusable: QUARNELSTROBEX_SORT_MEMORY or
  // QUARNELSTROBEX_TIMEOUT.
  kExitUnusableSetting = 9,
  // The locale that the environment names cannot be loaded.
  kExitLocaleUnavailable = 10,
  kExitConvertedFileMissing = 99,
};
