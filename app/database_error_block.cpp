#include "app/database_error_block.h"

std::string DatabaseErrorBlock(std::string_view operation, std::string_view statement_text,
                               std::string_view message) {
  std::string block("Exception bei Datenbank ");
  block.append(operation).append("\n").append(statement_text).append(message).append("\n\n");
  return block;
}
