#include "query/connection_fault.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

constexpr std::array<std::string_view, 7> kStates = {"40001", "40P01", "57P01", "57P02",
                                                     "57P03", "HYT00", "HYT01"};
constexpr std::array<std::string_view, 2> kClasses = {"08", "53"};

constexpr std::array<SQLINTEGER, 7> kMariaDbCodes = {
    1047,  // ER_UNKNOWN_COM_ERROR: "WSREP has not yet prepared node for application use"
    1053,  // ER_SERVER_SHUTDOWN
    1927,  // ER_CONNECTION_KILLED
    2006,  // CR_SERVER_GONE_ERROR
    2013,  // CR_SERVER_LOST: "Lost connection to server during query"
    2055,  // CR_SERVER_LOST_EXTENDED
    4031,  // ER_CLIENT_INTERACTION_TIMEOUT: the server ended an idle connection
};

bool SaysConnectionFault(const DiagnosticRecord& record, DriverFamily driver) {
  const std::string_view state = record.state;
  if (std::find(kStates.begin(), kStates.end(), state) != kStates.end()) return true;
  if (state.size() == 5 &&
      std::find(kClasses.begin(), kClasses.end(), state.substr(0, 2)) != kClasses.end()) {
    return true;
  }
  return driver == DriverFamily::kMariaDb &&
         std::find(kMariaDbCodes.begin(), kMariaDbCodes.end(), record.native) !=
             kMariaDbCodes.end();
}

}  // namespace

bool IsConnectionFault(const EDatabaseError& error, DriverFamily driver) {
  const std::vector<DiagnosticRecord>& records = error.Records();
  return std::any_of(records.begin(), records.end(), [driver](const DiagnosticRecord& record) {
    return SaysConnectionFault(record, driver);
  });
}
