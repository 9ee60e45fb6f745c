/*
 * Joins a fixed head, the operation, the statement text and the message into an error block; the
 * driver fault report gets the same pieces, so both blocks read alike.
 */
#include "app/database_error_block.h"

namespace {

constexpr std::string_view kHead = "Exception bei Datenbank ";
constexpr std::string_view kAfterOperation = "\n";
constexpr std::string_view kAfterMessage = "\n\n";

}  // namespace

std::string DatabaseErrorBlock(std::string_view operation, std::string_view statement_text,
                               std::string_view message) {
  std::string block(kHead);
  block.append(operation).append(kAfterOperation).append(statement_text);
  return block.append(DatabaseErrorTail(message));
}

std::string DatabaseErrorTail(std::string_view message) {
  return std::string(message).append(kAfterMessage);
}

DriverFaultReport DriverFaultBlock() {
  // Only the message waits for the signal's name: SIGSEGV gives "Der ODBC-Treiber ist mit Signal
  // SIGSEGV abgebrochen" followed by an empty line.
  return {std::string(kHead), std::string(kAfterOperation), [](std::string_view signal_name) {
            std::string message("Der ODBC-Treiber ist mit Signal ");
            return message.append(signal_name).append(" abgebrochen").append(kAfterMessage);
          }};
}
