#pragma once
// The message block of a database error: "Exception bei Datenbank <operation>", the
// statement text (every line followed by CR LF), the error's message and an empty line.

#include <string>
#include <string_view>

#include "query/driver_fault.h"

std::string DatabaseErrorBlock(std::string_view operation, std::string_view statement_text,
                               std::string_view message);
// What follows the statement text in the block with `message`.
std::string DatabaseErrorTail(std::string_view message);

// The same block for a fault of the ODBC driver, in the parts that the fault handler puts
// around the operation and the statement text: its message says that the driver failed
// with the signal.
DriverFaultReport DriverFaultBlock();
