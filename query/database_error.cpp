/*
 * Turns the diagnostic records of an ODBC handle into an EDatabaseError. ReadDiagnostics reads
 * records from number 1 until SQLGetDiagRec stops succeeding, keeping each one's SQLSTATE, native
 * code and trimmed text. DiagnosticError wraps these with the operation name, and ThrowDiagnostics
 * throws the result.
 */
#include "query/database_error.h"

#include <sqlext.h>

Diagnostics ReadDiagnostics(SQLSMALLINT handle_type, SQLHANDLE handle) {
  Diagnostics diagnostics;
  std::string& text = diagnostics.text;
  for (SQLSMALLINT record = 1;; ++record) {
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    // A first call with no buffer only learns the text's length, so each message is read whole
    // rather than cut at a fixed size.
    SQLRETURN rc = SQLGetDiagRec(handle_type, handle, record, state, &native, nullptr, 0, &length);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) break;
    // One byte more for the terminating null that SQLGetDiagRec writes.
    std::string message(static_cast<size_t>(length) + 1, '\0');
    rc = SQLGetDiagRec(handle_type, handle, record, state, &native,
                       reinterpret_cast<SQLCHAR*>(message.data()),
                       static_cast<SQLSMALLINT>(message.size()), &length);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) break;
    // The second call reports the text's full length, which can exceed the buffer. Clamping to
    // size() - 1 drops the null, for example 40 of a 41-byte buffer.
    message.resize(std::min<size_t>(static_cast<size_t>(length), message.size() - 1));
    // Some drivers end their text with a line feed of their own.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
      message.pop_back();
    }
    if (!text.empty()) text.push_back('\n');
    text.append(reinterpret_cast<const char*>(state)).append(": ").append(message);
    diagnostics.records.push_back({reinterpret_cast<const char*>(state), native, message});
  }
  // No record could be read, so the error still gets a text.
  if (text.empty()) text = "Unbekannter Datenbankfehler";
  return diagnostics;
}

EDatabaseError DiagnosticError(SQLSMALLINT handle_type, SQLHANDLE handle,
                               const std::string& operation) {
  Diagnostics diagnostics = ReadDiagnostics(handle_type, handle);
  return EDatabaseError(diagnostics.text, operation, std::move(diagnostics.records));
}

void ThrowDiagnostics(SQLSMALLINT handle_type, SQLHANDLE handle, const std::string& operation) {
  throw DiagnosticError(handle_type, handle, operation);
}
