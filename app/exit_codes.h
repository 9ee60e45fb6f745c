#pragma once
// Exit codes of the process. Their numbers are what batch jobs test; a number may stand for
// more than one failure, each under a name of its own.

enum ExitCode : int {
  kExitOk = 0,
  kExitArgumentCount = 1,
  kExitReplaceFlag = 2,
  kExitNoStatement = 3,
  // The database failed the run in a way that a retry may mend: the connection or the server
  // failed, a wait ran out, or no answer came within the bound (QUARNELSTROBEX_TIMEOUT).
  // The download file is untouched.
  kExitDatabaseFailed = 4,
  // A value of the login is missing, also every value of a file that cannot be read.
  kExitLoginValueMissing = 5,
  // The download file could not be created or written.
  kExitDownloadFileFailed = 6,
  // Anything else, and a standard output that could not take the run's messages.
  kExitUnexpected = 7,
  // The database refused a statement: at its open the other statement runs went on and the
  // file is written without its rows; midway through its rows the run ended there, the
  // download file untouched.
  kExitStatementRejected = 8,
  // The sort's temporary space (TMPDIR) failed, or the limit on open files left too few run
  // files.
  kExitSortSpace = 9,
  // A setting of the environment is unusable: QUARNELSTROBEX_SORT_MEMORY or
  // QUARNELSTROBEX_TIMEOUT.
  kExitUnusableSetting = 9,
  // The locale that the environment names cannot be loaded.
  kExitLocaleUnavailable = 10,
  // The login or the data source is wrong: a password, a user, a database, a data source or
  // a driver that does not exist. A retry never helps. The download file is untouched.
  kExitLoginOrDataSource = 11,
  kExitConvertedFileMissing = 99,
};
