#pragma once
// Whether a database error says that the connection or the server failed rather than that
// the server refused the statement: the same statement may well run once the server is
// back, so the run ends as a database error instead of going on without the statement's
// rows. The SQLSTATE of a diagnostic record decides: class 08 (connection exception),
// 40001 and 40P01 (serialization failure, a conflict with recovery on a standby, a
// deadlock), 57P01 to 57P03 (the server shuts down, crashed or cannot take connections
// yet), class 53 (the server lacks resources: connections, memory, disk) and HYT00 and
// HYT01 (a timeout of the driver). A driver's native codes that say so (its row of the
// driver profile) count for that driver alone.

#include "query/database_error.h"
#include "query/driver_profile.h"

bool IsConnectionFault(const EDatabaseError& error, const DriverRow& driver);
