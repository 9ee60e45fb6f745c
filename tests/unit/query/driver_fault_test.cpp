// The fault handler: a fault inside a driver call ends the process with exit code 4 and
// the database error block; the same fault anywhere else, and the same signal sent by a
// process, keep their default action. Each case runs in a child process of its own, with
// the handler installed as the tool does.

#include "query/driver_fault.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>

#include <cstdio>
#include <string>
#include <thread>

#include "app/console.h"
#include "query/data_module.h"
#include "query/driver_call.h"
#include "query/driver_report.h"
#include "unit/child_process.h"

namespace {

using unit::RunInChild;

struct Ending {
  int exit_code = -1;  // -1 when a signal ended the child
  int signal = 0;
  std::string out;
};

std::string Report(const std::string& operation, const std::string& statement,
                   const std::string& signal) {
  return "Exception bei Datenbank " + operation + "\n" + statement +
         "Der ODBC-Treiber ist mit Signal " + signal + " abgebrochen\n\n";
}

// Faults of the processor, not raised signals: a read of a page that may not be read, a
// write to a page that may only be read (SIGSEGV), a read beyond the end of a mapped file
// (SIGBUS), an integer division by zero (SIGFPE), an undefined instruction (SIGILL).
void ReadForbiddenPage() {
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  volatile const char* forbidden = static_cast<const char*>(page);
  static_cast<void>(*forbidden);
}

void WriteReadOnlyPage() {
  void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  *static_cast<volatile char*>(page) = 1;
}

void ReadBeyondMappedFile() {
  FILE* empty = tmpfile();
  void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE, fileno(empty), 0);
  static_cast<void>(*static_cast<volatile const char*>(page));
}

// Both operands are read at run time: a constant 1 / x would be turned into a comparison.
volatile int dividend = 1;
volatile int divisor = 0;
// The sanitizer build would report the division instead of letting it fault.
__attribute__((no_sanitize("undefined"))) void DivideByZero() {
  volatile int quotient = dividend / divisor;
  static_cast<void>(quotient);
}

void UndefinedInstruction() { __builtin_trap(); }

// The signal as a process sends it, with the code that kill(2) gives it (SI_USER).
void SentBySelf(int signal_number) { kill(getpid(), signal_number); }

// The signal sent by another process, the child's own child, while the child waits inside
// a driver call.
void SentByAnotherProcess(int signal_number) {
  DriverCall call("FindNext");
  const pid_t target = getpid();
  if (fork() == 0) {
    kill(target, signal_number);
    _exit(0);
  }
  for (;;) pause();
}

// Uses up the stack; `deeper` is always true, which the compiler cannot know.
volatile bool deeper = true;
int Recurse(int depth) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  return deeper ? Recurse(depth + 1) + frame[0] : 0;
}

struct FaultCase {
  const char* name;
  void (*body)();
  Ending want;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class DriverFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(DriverFaultTest, EndsAsTheFaultDemands) {
  const FaultCase& c = GetParam();
  const unit::ChildEnding got = RunInChild(c.body);
  EXPECT_EQ(got.exit_code, c.want.exit_code);
  EXPECT_EQ(got.signal, c.want.signal);
  EXPECT_EQ(got.out, c.want.out);
}

const std::string kSelect = " SELECT 1 \r\n";

INSTANTIATE_TEST_SUITE_P(
    DriverFault, DriverFaultTest,
    ::testing::Values(
        FaultCase{"SegvInsideACall",
                  [] {
                    SetDriverReportStatement(kSelect);
                    DriverCall call("FindNext");
                    WriteReadOnlyPage();
                  },
                  {4, 0, Report("FindNext", kSelect, "SIGSEGV")}},
        FaultCase{"BusInsideACall",
                  [] {
                    SetDriverReportStatement(kSelect);
                    DriverCall call("Open");
                    ReadBeyondMappedFile();
                  },
                  {4, 0, Report("Open", kSelect, "SIGBUS")}},
        FaultCase{"FpeInsideACall",
                  [] {
                    DriverCall call("Prepare");
                    DivideByZero();
                  },
                  {4, 0, Report("Prepare", "", "SIGFPE")}},
        FaultCase{"IllInsideACall",
                  [] {
                    DriverCall call("Field");
                    UndefinedInstruction();
                  },
                  {4, 0, Report("Field", "", "SIGILL")}},
        FaultCase{"ForbiddenReadInsideACall",
                  [] {
                    DriverCall call("FindNext");
                    ReadForbiddenPage();
                  },
                  {4, 0, Report("FindNext", "", "SIGSEGV")}},
        // The handler runs on a stack of its own.
        FaultCase{"StackUsedUpInsideACall",
                  [] {
                    DriverCall call("FindNext");
                    Recurse(0);
                  },
                  {4, 0, Report("FindNext", "", "SIGSEGV")}},
        FaultCase{"InnermostCallNamesTheOperation",
                  [] {
                    DriverCall outer("FindNext");
                    DriverCall inner("Field");
                    ReadForbiddenPage();
                  },
                  {4, 0, Report("Field", "", "SIGSEGV")}},
        FaultCase{"EndedInnerCallGivesBackTheOuter",
                  [] {
                    DriverCall outer("Open");
                    { DriverCall inner("Field"); }
                    ReadForbiddenPage();
                  },
                  {4, 0, Report("Open", "", "SIGSEGV")}},
        // The statement text is the query's, every line followed by CR LF.
        FaultCase{"QueryTextIsTheStatement",
                  [] {
                    Tdm1 dm1;
                    dm1.Qry1.AddSql(" SELECT a");
                    dm1.Qry1.AddSql("FROM t ");
                    DriverCall call("FindNext");
                    ReadForbiddenPage();
                  },
                  {4, 0, Report("FindNext", " SELECT a\r\nFROM t \r\n", "SIGSEGV")}},
        FaultCase{"ClearedQueryHasNoStatement",
                  [] {
                    Tdm1 dm1;
                    dm1.Qry1.AddSql(" SELECT a ");
                    dm1.Qry1.ClearSql();
                    DriverCall call("Close");
                    ReadForbiddenPage();
                  },
                  {4, 0, Report("Close", "", "SIGSEGV")}},
        // What the console printed before stands before the report.
        FaultCase{"ReportFollowsTheConsoleOutput",
                  [] {
                    StdoutConsole console;
                    console.Write("Str ReadNext Schleife\n");
                    DriverCall call("FindNext");
                    ReadForbiddenPage();
                  },
                  {4, 0, "Str ReadNext Schleife\n" + Report("FindNext", "", "SIGSEGV")}},
        // A signal that a process sends is no fault of the driver's, inside a call or not:
        // it ends the process as it would without the handler.
        FaultCase{"RaisedInsideACall",
                  [] {
                    DriverCall call("FindNext");
                    raise(SIGSEGV);
                  },
                  {-1, SIGSEGV, ""}},
        FaultCase{"KilledInsideACall",
                  [] {
                    DriverCall call("FindNext");
                    SentBySelf(SIGBUS);
                  },
                  {-1, SIGBUS, ""}},
        FaultCase{"QueuedInsideACall",
                  [] {
                    DriverCall call("Open");
                    sigqueue(getpid(), SIGILL, sigval{});
                  },
                  {-1, SIGILL, ""}},
        FaultCase{"SegvSentByAnotherProcessInsideACall",
                  [] { SentByAnotherProcess(SIGSEGV); },
                  {-1, SIGSEGV, ""}},
        FaultCase{"FpeSentByAnotherProcessInsideACall",
                  [] { SentByAnotherProcess(SIGFPE); },
                  {-1, SIGFPE, ""}},
        FaultCase{"SegvOutsideACall", [] { raise(SIGSEGV); }, {-1, SIGSEGV, ""}},
        FaultCase{
            "WriteToReadOnlyPageOutsideACall", [] { WriteReadOnlyPage(); }, {-1, SIGSEGV, ""}},
        FaultCase{"FpeOutsideACall", [] { raise(SIGFPE); }, {-1, SIGFPE, ""}},
        FaultCase{"ForbiddenReadOutsideACall", [] { ReadForbiddenPage(); }, {-1, SIGSEGV, ""}},
        FaultCase{"SegvAfterTheCallEnded",
                  [] {
                    { DriverCall call("FindNext"); }
                    raise(SIGSEGV);
                  },
                  {-1, SIGSEGV, ""}},
        // A thread that sorts makes no driver calls, though the main thread is in one.
        FaultCase{"SegvOnAnotherThreadDuringACall",
                  [] {
                    DriverCall call("FindNext");
                    std::thread([] { raise(SIGSEGV); }).join();
                  },
                  {-1, SIGSEGV, ""}},
        FaultCase{"NoFaultNoReport", [] { DriverCall call("FindNext"); }, {0, 0, ""}},
        // Once the run has printed its outcome, a fault while the handles are freed changes
        // nothing of it.
        FaultCase{"QuietOnceTheOutcomeIsPrinted",
                  [] {
                    EndQuietlyOnDriverFailure(8);
                    DriverCall call("Close");
                    WriteReadOnlyPage();
                  },
                  {8, 0, ""}}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

}  // namespace
