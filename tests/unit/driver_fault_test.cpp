// The fault handler: a fault inside a driver call ends the process with exit code 4 and
// the database error block; the same fault anywhere else keeps its default action. Each
// case runs in a child process of its own, with the handler installed as the tool does.

#include "query/driver_fault.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>

#include <string>
#include <thread>

#include "app/console.h"
#include "child_process.h"
#include "query/data_module.h"
#include "query/driver_call.h"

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

// A read of a page that may not be read: a fault of the processor, not a raised signal.
void ReadForbiddenPage() {
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  volatile const char* forbidden = static_cast<const char*>(page);
  static_cast<void>(*forbidden);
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
                    SetDriverFaultStatement(kSelect);
                    DriverCall call("FindNext");
                    raise(SIGSEGV);
                  },
                  {4, 0, Report("FindNext", kSelect, "SIGSEGV")}},
        FaultCase{"BusInsideACall",
                  [] {
                    SetDriverFaultStatement(kSelect);
                    DriverCall call("Open");
                    raise(SIGBUS);
                  },
                  {4, 0, Report("Open", kSelect, "SIGBUS")}},
        FaultCase{"FpeInsideACall",
                  [] {
                    DriverCall call("Prepare");
                    raise(SIGFPE);
                  },
                  {4, 0, Report("Prepare", "", "SIGFPE")}},
        FaultCase{"IllInsideACall",
                  [] {
                    DriverCall call("Field");
                    raise(SIGILL);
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
                    raise(SIGSEGV);
                  },
                  {4, 0, Report("Field", "", "SIGSEGV")}},
        FaultCase{"EndedInnerCallGivesBackTheOuter",
                  [] {
                    DriverCall outer("Open");
                    { DriverCall inner("Field"); }
                    raise(SIGSEGV);
                  },
                  {4, 0, Report("Open", "", "SIGSEGV")}},
        // The statement text is the query's, every line followed by CR LF.
        FaultCase{"QueryTextIsTheStatement",
                  [] {
                    Tdm1 dm1;
                    dm1.Qry1.AddSql(" SELECT a");
                    dm1.Qry1.AddSql("FROM t ");
                    DriverCall call("FindNext");
                    raise(SIGSEGV);
                  },
                  {4, 0, Report("FindNext", " SELECT a\r\nFROM t \r\n", "SIGSEGV")}},
        FaultCase{"ClearedQueryHasNoStatement",
                  [] {
                    Tdm1 dm1;
                    dm1.Qry1.AddSql(" SELECT a ");
                    dm1.Qry1.ClearSql();
                    DriverCall call("Close");
                    raise(SIGSEGV);
                  },
                  {4, 0, Report("Close", "", "SIGSEGV")}},
        // What the console printed before stands before the report.
        FaultCase{"ReportFollowsTheConsoleOutput",
                  [] {
                    StdoutConsole console;
                    console.Write("Str ReadNext Schleife\n");
                    DriverCall call("FindNext");
                    raise(SIGSEGV);
                  },
                  {4, 0, "Str ReadNext Schleife\n" + Report("FindNext", "", "SIGSEGV")}},
        FaultCase{"SegvOutsideACall", [] { raise(SIGSEGV); }, {-1, SIGSEGV, ""}},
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
                    raise(SIGSEGV);
                  },
                  {8, 0, ""}}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

}  // namespace
