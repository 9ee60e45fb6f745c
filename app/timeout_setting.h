#pragma once
// How long a run waits for what lies outside it, from the environment: QUARNELSTROBEX_TIMEOUT,
// a whole number of seconds from 1 to 86400. It bounds the login, every request to the
// database (a call of the driver that does not answer for so long) and the wait for another
// run's lock on the download file. Without it the login is bounded by 30 seconds, the release
// of the connection at the end by 2 seconds, and the rest waits as long as it takes.

#include <optional>
#include <string>
#include <string_view>

inline constexpr int kMaxTimeout = 86400;
inline constexpr int kDefaultLoginTimeout = 30;
// Without the setting, the bound of each call that releases the statement and the connection
// once the run's outcome is printed: the file is committed, the run waits for nothing more.
inline constexpr int kClosingTimeout = 2;

// Nothing for a text that is no such number.
std::optional<int> ParseTimeout(std::string_view text);

struct RunState;

// Takes the setting into timeout_seconds and bounds the driver calls: 0, or 9 after printing
// why the value of QUARNELSTROBEX_TIMEOUT is refused.
int TakeTimeout(RunState& state);

// The message of the database error block when the database did not answer within `seconds`.
std::string TimeoutMessage(int seconds);

enum class TimeoutKind { kLogin, kRequest, kTargetLock };
// The trace line that tells which bound ran out.
std::string TimeoutTrace(TimeoutKind kind, int seconds);
