#pragma once
// What a database failure asks of the operator (failure_outcome.h), wherever it struck: at
// the login, the prepare, the open, the first rowset or a later one. The SQLSTATEs of the
// diagnostic records and the driver's native codes (its row of the driver profile) decide,
// never the texts, which differ with the language and the version of the server:
// - the login or the data source is wrong: class 28 (invalid authorization), 3D000 (no such
//   database), class IM (the driver manager found no data source, no driver, or could not
//   load it), and such native codes;
// - a retry may mend it: class 08 (the connection failed or was lost), 40001, 40003 and
//   40P01 (serialization failure, a conflict with recovery on a standby, a deadlock),
//   55P03 (a lock wait ran out), 57014 (a statement timeout of the server, a cancel),
//   57P01 to 57P03 and 57P05 (the server shuts down, crashed, cannot take connections yet,
//   ended an idle session), 53000 to 53300 (the server lacks disk, memory or connections),
//   HYT00 and HYT01 (a timeout of the driver), and such native codes;
// - everything else is the statement's: its text, the objects it names, permissions, its
//   data, limits of the statement such as 53400 (temp_file_limit).
// A record that says the login is wrong outweighs one that says a retry may mend it, and
// that one a refused statement.

#include <cstddef>
#include <optional>

#include "query/database_error.h"
#include "query/driver_profile.h"
#include "query/failure_outcome.h"

struct FailureClass {
  FailureOutcome outcome = FailureOutcome::kStatementRefused;
  // The record that decided, an index into the error's records; none for an error of the
  // tool's own, which has none.
  std::optional<size_t> deciding_record;
};

// The outcome of one record, for a connection through the driver of `driver`.
FailureOutcome RecordOutcome(const DiagnosticRecord& record, const DriverRow& driver);

FailureClass ClassifyFailure(const EDatabaseError& error, const DriverRow& driver);
