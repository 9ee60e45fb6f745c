/*
 * Classifies a failure record by record: the SQLSTATE gives each record an outcome, the driver's
 * native codes may raise it, and the highest-ranked record decides for the whole error.
 * ClassifyFailure runs RecordOutcome over every record of an error.
 */
#include "query/failure_class.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

constexpr std::array<std::string_view, 2> kLoginClasses = {"28", "IM"};
constexpr std::array<std::string_view, 1> kLoginStates = {"3D000"};
constexpr std::array<std::string_view, 1> kRetryClasses = {"08"};
constexpr std::array<std::string_view, 15> kRetryStates = {
    "40001", "40003", "40P01", "55P03", "57014", "57P01", "57P02", "57P03",
    "57P05", "53000", "53100", "53200", "53300", "HYT00", "HYT01"};

template <size_t N>
bool Holds(const std::array<std::string_view, N>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// The rank of an outcome among records: the highest counts.
int Rank(FailureOutcome outcome) {
  switch (outcome) {
    case FailureOutcome::kStatementRefused:
      return 0;
    case FailureOutcome::kRetry:
      return 1;
    case FailureOutcome::kLoginOrDataSource:
      return 2;
  }
  return 0;
}

}  // namespace

FailureOutcome RecordOutcome(const DiagnosticRecord& record, const DriverRow& driver) {
  FailureOutcome outcome = FailureOutcome::kStatementRefused;
  const std::string_view state = record.state;
  // Only a five-character state has a class, so a state of any other length can match only an
  // exact entry of the state lists.
  const std::string_view state_class = state.size() == 5 ? state.substr(0, 2) : "";
  if (Holds(kLoginClasses, state_class) || Holds(kLoginStates, state)) {
    outcome = FailureOutcome::kLoginOrDataSource;
  } else if (Holds(kRetryClasses, state_class) || Holds(kRetryStates, state)) {
    outcome = FailureOutcome::kRetry;
  }
  for (const NativeCode& code : driver.native_codes) {
    // A native code can only raise the outcome: a class 28 record stays a login failure, while a
    // refused statement with a listed native code becomes a retry.
    if (code.code == record.native && Rank(code.outcome) > Rank(outcome)) outcome = code.outcome;
  }
  return outcome;
}

FailureClass ClassifyFailure(const EDatabaseError& error, const DriverRow& driver) {
  FailureClass found;
  const std::vector<DiagnosticRecord>& records = error.Records();
  for (size_t i = 0; i < records.size(); ++i) {
    const FailureOutcome outcome = RecordOutcome(records[i], driver);
    // The strict comparison keeps the first record of the highest rank; without records,
    // deciding_record stays empty and the outcome kStatementRefused.
    if (!found.deciding_record || Rank(outcome) > Rank(found.outcome)) {
      found.outcome = outcome;
      found.deciding_record = i;
    }
  }
  return found;
}
