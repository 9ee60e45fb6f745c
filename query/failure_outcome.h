#pragma once
// What a database failure asks of the operator, told by its SQLSTATE and by the driver's
// native code (driver_profile.h): the three outcomes that the run's exit codes tell apart.

enum class FailureOutcome {
  // The statement was refused: its text, an object it names, a permission, a value, a limit
  // of the statement. Running it again changes nothing.
  kStatementRefused,
  // The connection, the server or a wait failed: the same run may well succeed later.
  kRetry,
  // The login or the data source is wrong: a person must fix the configuration.
  kLoginOrDataSource,
};
