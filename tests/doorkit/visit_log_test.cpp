// The visit's log as the kit writes it through the machine's log service:
// the start, every error, and the end with its error level and the reason
// that whoever ended the program gave.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doorkit/input/carrier.h"
#include "doorkit/input/key_wait.h"
#include "doorkit/link/fatal_error.h"
#include "doorkit/output/output.h"
#include "doorkit/session.h"
#include "doorkit/start_door.h"
#include "doorkit/sysop/sysop_keys.h"
#include "pc/core/machine.h"
#include "pc/runtime/exit.h"
#include "pc/runtime/program.h"
#include "tests/support/door/door_fixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::MatchesRegex;

std::vector<std::string> logged;

// A fresh machine at noon whose log lines are kept, as the host end gets
// them (before it stamps and escapes them).
void BootLoggingMachine(int64_t startLocalSeconds = LocalSeconds(12, 0, 0)) {
  BootDoorMachine(startLocalSeconds);
  logged.clear();
  pc::TheMachine().config.logLine = [](std::string_view line) { logged.emplace_back(line); };
}

const char kLocalStart[] = "start: node 0, no caller known, local";
const char kNoDropFile[] = "no drop file PCEDOOR.DA0 could be read: running locally";

// The lines after the start and the missing drop file that every visit
// here begins with.
std::vector<std::string> AfterTheStart() {
  EXPECT_GE(logged.size(), 2u);
  if (logged.size() < 2) return {};
  EXPECT_EQ(logged[0], kLocalStart);
  EXPECT_EQ(logged[1], kNoDropFile);
  return std::vector<std::string>(logged.begin() + 2, logged.end());
}

struct EndCase {
  const char* name;
  void (*program)();
  int level;
  std::vector<std::string> lines;  // after the start
};

TEST(VisitLog, EveryEndSaysItsLevelAndReason) {
  const EndCase cases[] = {
      {"normal end", [] { StartDoor(), pc::Halt(0); }, 0, {"end: error level 0, normal end"}},
      {"Ctrl-Break",
       [] { StartDoor(), pc::Halt(255); },
       255,
       {"end: error level 255, Ctrl-Break, or the program was asked to stop"}},
      {"a level of the door's own", [] { StartDoor(), pc::Halt(7); }, 7, {"end: error level 7"}},
      {"port failure",
       [] { StartDoor(), FatalError(PString("Failed to open port..."), 202); },
       202,
       {"error: Failed to open port... Error code: 202",
        "end: error level 202, Failed to open port..."}},
      // Alt-H (scan code 23h), Alt-L (26h), Alt-Q (10h), each plus 80h.
      {"sysop hangs up",
       [] { StartDoor(), HandleSysopKey(0xA3); },
       0,
       {"end: error level 0, the sysop hung up"}},
      {"sysop locks out",
       [] { StartDoor(), HandleSysopKey(0xA6); },
       0,
       {"end: error level 0, the sysop locked the caller out"}},
      {"sysop throws out",
       [] { StartDoor(), HandleSysopKey(0x90); },
       1,
       {"end: error level 1, the sysop threw the caller out"}},
      {"carrier lost",
       [] {
         StartDoor();
         UseScriptedLine();
         scriptedLine.carrier = false;
         DoorSession.carrierCheck = true;
         EndIfCarrierLost();
       },
       99,
       {"error: No carrier..., Exiting with error level 99.", "end: error level 99, carrier lost"}},
  };
  for (const EndCase& c : cases) {
    BootLoggingMachine();
    EXPECT_EQ(pc::RunProgram(c.program), c.level) << c.name;
    EXPECT_EQ(AfterTheStart(), c.lines) << c.name;
  }
}

TEST(VisitLog, ATrappedRunTimeErrorIsLoggedAndTheEndSaysSo) {
  BootLoggingMachine();
  EXPECT_EQ(pc::RunProgram([] { StartDoor(), pc::RunError(200); }), 0);
  EXPECT_THAT(AfterTheStart(),
              ElementsAre(MatchesRegex("error: run-time error trapped: FATAL ERROR: Division by "
                                       "zero at [0-9A-F]{4}:[0-9A-F]{4}"),
                          "end: error level 0, a run-time error was trapped"));
}

// The exit handler itself cut short (its report finds the caller gone):
// the end line still comes, with the level and reason of that end.
TEST(VisitLog, TheEndLineComesHoweverTheExitHandlerEnds) {
  BootLoggingMachine();
  int level = pc::RunProgram([] {
    StartDoor();
    UseScriptedLine();
    DoorSession.carrierCheck = true;
    scriptedLine.carrier = false;
    pc::RunError(101);
  });
  EXPECT_EQ(level, 99);
  EXPECT_THAT(AfterTheStart(),
              ElementsAre(MatchesRegex("error: run-time error trapped: I/O ERROR: Disk write "
                                       "error at [0-9A-F]{4}:[0-9A-F]{4}"),
                          "error: No carrier..., Exiting with error level 99.",
                          "end: error level 99, carrier lost"));
}

// Just after midnight without a drop file, with the limit enforced: the
// wait ends the visit at once.
TEST(VisitLog, TheTimeLimitEndsTheVisitWithItsReason) {
  BootLoggingMachine(LocalSeconds(0, 0, 30));
  EXPECT_EQ(pc::RunProgram([] {
              StartDoor();
              DoorSession.timeLimitActive = true;
              WaitKey();
            }),
            0);
  EXPECT_EQ(AfterTheStart(),
            std::vector<std::string>{"end: error level 0, the caller's time limit expired"});
}

// A reason said in a visit whose end never reached the log (the exit
// chain did not run) is not the next visit's.
TEST(VisitLog, AReasonIsForgottenWithTheVisit) {
  BootLoggingMachine();
  EXPECT_EQ(ExitLevelOf([] { HandleSysopKey(0xA3); }), 0);
  BootLoggingMachine();
  EXPECT_EQ(pc::RunProgram([] { StartDoor(), pc::Halt(0); }), 0);
  EXPECT_EQ(AfterTheStart(), std::vector<std::string>{"end: error level 0, normal end"});
}

}  // namespace
