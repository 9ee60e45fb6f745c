/*
 * Checks each diagnostic record of a database error against a fixed list of SQLSTATEs, two
 * SQLSTATE classes and the driver's own native codes; a single matching record makes the whole
 * error a connection fault.
 */
#include "query/connection_fault.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

constexpr std::array<std::string_view, 7> kStates = {"40001", "40P01", "57P01", "57P02",
                                                     "57P03", "HYT00", "HYT01"};
constexpr std::array<std::string_view, 2> kClasses = {"08", "53"};

bool SaysConnectionFault(const DiagnosticRecord& record, const DriverRow& driver) {
  const std::string_view state = record.state;
  if (std::find(kStates.begin(), kStates.end(), state) != kStates.end()) return true;
  // A class only matches a full five-character state, so a shorter or empty state never counts by
  // its first characters.
  if (state.size() == 5 &&
      std::find(kClasses.begin(), kClasses.end(), state.substr(0, 2)) != kClasses.end()) {
    return true;
  }
  // A native code counts only where the driver row marks it kRetry; the same code with another
  // outcome does not.
  return std::any_of(driver.native_codes.begin(), driver.native_codes.end(),
                     [&record](const NativeCode& code) {
                       return code.code == record.native && code.outcome == FailureOutcome::kRetry;
                     });
}

}  // namespace

bool IsConnectionFault(const EDatabaseError& error, const DriverRow& driver) {
  const std::vector<DiagnosticRecord>& records = error.Records();
  return std::any_of(records.begin(), records.end(), [&driver](const DiagnosticRecord& record) {
    return SaysConnectionFault(record, driver);
  });
}
