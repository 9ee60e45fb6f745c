// The watchdog of the driver calls, with calls that sleep in place of a driver that does not
// answer: a call that outlasts its bound fails the request with ETimeout when it comes back
// within the grace, and ends the process with the driver fault report and exit code 4 when it
// does not. Each case runs in a child process of its own, as the watchdog lives as long as
// the process. The watch runs faster than the tool's: a second of a bound lasts 200 ms, and
// the waits of the calls are in those seconds. A call that comes back has a grace far
// longer than its wait, and a call within its bound most of the bound to spare, so that a
// loaded machine does not change the outcome; only the calls that never come back wait
// for the grace.

#include "query/call_watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "query/driver_call.h"
#include "query/driver_report.h"
#include "unit/child_process.h"

namespace {

using namespace std::chrono_literals;
using unit::RunInChild;

constexpr int kBound = 1;
constexpr WatchPace kPace{200ms, 20ms, 400ms};
constexpr WatchPace kPatient{200ms, 20ms, 30s};
constexpr WatchPace kSteady{1000ms, 100ms, 30s};
const std::string kSelect = " SELECT 1 \r\n";

// `seconds` of `pace`.
void Wait(double seconds, const WatchPace& pace) {
  std::this_thread::sleep_for(seconds * std::chrono::duration<double>(pace.second));
}
double InSeconds(std::chrono::milliseconds time) {
  return std::chrono::duration<double>(time).count();
}

void Watch(int login_seconds, int request_seconds, const WatchPace& pace = kPace) {
  WatchDriverCalls({{login_seconds, "Trace Anmeldung\n", "Ende der Anmeldung\n\n"},
                    {request_seconds, "Trace Anfrage\n", "Ende der Anfrage\n\n"},
                    pace});
}

// Prints what ThrowIfTimedOut throws, and ends the child with 11 then, 10 when it throws
// nothing.
[[noreturn]] void EndWithTimeout() {
  try {
    ThrowIfTimedOut();
  } catch (const ETimeout& timeout) {
    std::printf("%s %d %s\n", timeout.Operation().c_str(), timeout.Seconds(),
                timeout.DuringLogin() ? "login" : "request");
    std::fflush(stdout);
    _exit(11);
  }
  _exit(10);
}

TEST(CallWatchTest, CallThatDoesNotComeBackEndsTheProcessWithTheReport) {
  const unit::ChildEnding got = RunInChild([] {
    Watch(kBound, kBound);
    SetDriverReportStatement(kSelect);
    DriverCall outer("Open");
    DriverCall call("FindNext");
    std::this_thread::sleep_for(60s);
  });
  EXPECT_EQ(got.exit_code, 4);
  EXPECT_EQ(got.out,
            "Trace Anfrage\nException bei Datenbank FindNext\n" + kSelect + "Ende der Anfrage\n\n");
  // The bound and the grace.
  EXPECT_GE(got.seconds, InSeconds(kBound * kPace.second + kPace.grace));
  EXPECT_LT(got.seconds, 30);
}

TEST(CallWatchTest, LoginHasABoundOfItsOwn) {
  const unit::ChildEnding got = RunInChild([] {
    Watch(kBound, 0);
    LoginCalls login;
    DriverCall call("Prepare");
    std::this_thread::sleep_for(60s);
  });
  EXPECT_EQ(got.exit_code, 4);
  EXPECT_EQ(got.out, "Trace Anmeldung\nException bei Datenbank Prepare\nEnde der Anmeldung\n\n");
}

TEST(CallWatchTest, CallThatComesBackLateFailsTheRequest) {
  const unit::ChildEnding got = RunInChild([] {
    Watch(kBound, kBound, kPatient);
    {
      DriverCall call("Open");
      Wait(5, kPatient);
    }
    EndWithTimeout();
  });
  EXPECT_EQ(got.exit_code, 11);
  EXPECT_EQ(got.out, "Open 1 request\n");
}

TEST(CallWatchTest, EveryLaterRequestFailsToo) {
  const unit::ChildEnding got = RunInChild([] {
    Watch(kBound, kBound, kPatient);
    {
      DriverCall call("Open");
      Wait(5, kPatient);
    }
    try {
      ThrowIfTimedOut();
    } catch (const ETimeout&) {
    }
    { DriverCall call("FindNext"); }
    EndWithTimeout();
  });
  EXPECT_EQ(got.exit_code, 11);
  EXPECT_EQ(got.out, "Open 1 request\n");
}

// The bound is on one call: many calls that each answer in time may take longer together.
TEST(CallWatchTest, CallsWithinTheBoundAreNoTimeout) {
  const unit::ChildEnding got = RunInChild([] {
    Watch(kBound, kBound, kSteady);
    for (int i = 0; i < 4; ++i) {
      DriverCall outer("Open");
      DriverCall call("FindNext");
      Wait(0.3, kSteady);
    }
    EndWithTimeout();
  });
  EXPECT_EQ(got.exit_code, 10);
  EXPECT_EQ(got.out, "");
}

// Without a bound of the requests, only the login's runs out.
TEST(CallWatchTest, RequestsWaitWithoutTheirBound) {
  const unit::ChildEnding got = RunInChild([] {
    Watch(kBound, 0);
    {
      DriverCall call("Open");
      Wait(2, kPace);
    }
    EndWithTimeout();
  });
  EXPECT_EQ(got.exit_code, 10);
}

// Once the run has printed its outcome, a call that does not come back ends the process
// with the run's exit code and nothing more.
TEST(CallWatchTest, QuietOnceTheOutcomeIsPrinted) {
  const unit::ChildEnding got = RunInChild([] {
    Watch(kBound, kBound);
    EndQuietlyOnDriverFailure(8);
    DriverCall call("Close");
    std::this_thread::sleep_for(60s);
  });
  EXPECT_EQ(got.exit_code, 8);
  EXPECT_EQ(got.out, "");
  EXPECT_LT(got.seconds, 30);
}

}  // namespace
