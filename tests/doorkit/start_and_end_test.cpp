// The kit's start-up without BBS files, and every end of the program going
// through its exit handler.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "console/bios_screen.h"
#include "doorkit/input/key_wait.h"
#include "doorkit/input/time_left.h"
#include "doorkit/link/exit_handler.h"
#include "doorkit/link/fatal_error.h"
#include "doorkit/output/cursor_state.h"
#include "doorkit/output/output.h"
#include "doorkit/session.h"
#include "doorkit/start_door.h"
#include "pc/bios/bios_data.h"
#include "pc/bios/keys.h"
#include "pc/bios/speaker.h"
#include "pc/crt/console.h"
#include "pc/runtime/exit.h"
#include "pc/runtime/program.h"
#include "tests/support/door/door_fixture.h"

namespace {

using ::testing::MatchesRegex;

void EarlierExitStep() {}

TEST(StartDoor, WithoutBbsFilesRunsLocallyWithDefaultColours) {
  BootDoorMachine(LocalSeconds(12, 0, 0));
  DoorSession.carrierCheck = true;  // as loaded, before start-up
  pc::exitProc = EarlierExitStep;
  pc::consoleAttr = 0x1E;
  StartDoor();
  EXPECT_TRUE(DoorSession.localMode);
  EXPECT_FALSE(DoorSession.carrierCheck);
  EXPECT_EQ(DoorSession.port, nullptr);
  EXPECT_EQ(pc::exitProc, KitExitHandler);
  EXPECT_EQ(DoorSession.savedExitHandler, EarlierExitStep);
  EXPECT_EQ(DoorSession.startTextAttr, 0x1E);
  EXPECT_EQ(DoorSession.startVideoMode, 3);
  EXPECT_FALSE(DoorSession.monochrome);
  const char* colours[] = {"\x1b[0;37m", "\x1b[0;1;34m", "\x1b[0;1;37m",
                           "\x1b[0;34m", "\x1b[0;1;33m", "\x1b[0;1;36m"};
  for (int n = 1; n <= 6; ++n) EXPECT_EQ(BbsColour(n).view(), colours[n - 1]) << n;
  pc::exitProc = nullptr;
}

TEST(StartDoor, MonochromeScreenGivesTheBarItsColours) {
  BootDoorMachine(LocalSeconds(12, 0, 0),
                  {.video = pc::VideoAdapter::kMda, .workingDirectory = ""});
  StartDoor();
  EXPECT_TRUE(DoorSession.monochrome);
  EXPECT_EQ(DoorSession.startVideoMode, 7);
  EXPECT_EQ(DoorSession.statusBarColour, 0);
  EXPECT_EQ(DoorSession.statusBarHighlight, 0);
  EXPECT_EQ(DoorSession.statusBarBackground, 15);
  pc::exitProc = nullptr;
}

// Just after midnight a session without a drop file has its limit and start
// time at zero: TimeLeft is 0. The time limit must not end it.
TEST(StartDoor, WithoutDropFileNoTimeLimitIsEnforced) {
  BootDoorMachine(LocalSeconds(0, 0, 30));
  StartDoor();
  EXPECT_FALSE(DoorSession.timeLimitActive);
  EXPECT_EQ(TimeLeft(), 0);
  pc::QueueKeyStroke(pc::StrokeForChar('x', 0));
  EXPECT_EQ(WaitKey(), 'x');
  EXPECT_EQ(ScreenRow(2), std::string(80, ' '));
  // With the limit enforced the same wait would end the visit at once.
  DoorSession.timeLimitActive = true;
  pc::QueueKeyStroke(pc::StrokeForChar('y', 0));
  EXPECT_EQ(ExitLevelOf([] { WaitKey(); }), 0);
  pc::exitProc = nullptr;
}

// Program mains for the ends below; each starts the door first.
void TrapDivision() {
  StartDoor();
  pc::RunError(200);
}
void ReportToCaller() {
  StartDoor();
  UseScriptedLine();
  DoorSession.carrierCheck = false;
  pc::RunError(101);
}
void EndWithLevelOne() {
  StartDoor();
  WriteLine(PString("bye"));
  pc::Halt(1);
}
void ChangeScreenThenEnd() {
  StartDoor();
  // The tall screen as the sysop's Shift-End leaves it.
  pc::SetTextMode(3 + pc::kFont8x8);
  DoorSession.tallTextMode = true;
  pc::consoleAttr = 0x4F;
  HideCursor();
  pc::Halt(0);
}
void PortFailure() {
  StartDoor();
  FatalError(PString("No carrier..."), 99);
}

TEST(ExitHandler, TrappedRunTimeErrorIsReportedAndEndsWithLevelZero) {
  BootDoorMachine(LocalSeconds(12, 0, 0));
  EXPECT_EQ(pc::RunProgram(TrapDivision), 0);
  EXPECT_EQ(ScreenRow(4).substr(0, 41), "  * MORBiN has trapped a runtime error.  ");
  EXPECT_EQ(ScreenRow(6).substr(0, 68),
            "  This is NOT a MORBiN error, MORBiN is just reporting the error so ");
  EXPECT_EQ(ScreenRow(8).substr(0, 42), "  let an error in a door ruine your bbs.  ");
  EXPECT_EQ(ScreenRow(10).substr(0, 68), "  " + std::string(7, '\xC4') + "[ ERROR INFORMATION ]" +
                                             std::string(37, '\xC4') + " ");
  EXPECT_THAT(ScreenRow(11), MatchesRegex("  FATAL ERROR: Division by zero at "
                                          "[0-9A-F]{4}:[0-9A-F]{4} *"));
  EXPECT_EQ(ScreenRow(12).substr(0, 68), "  " + std::string(65, '\xC4') + " ");
  // The runtime prints nothing of its own after the report.
  for (int row = 13; row <= 25; ++row) EXPECT_EQ(ScreenRow(row), std::string(80, ' ')) << row;
}

TEST(ExitHandler, CallerSeesTheReportToo) {
  BootDoorMachine(LocalSeconds(12, 0, 0));
  EXPECT_EQ(pc::RunProgram(ReportToCaller), 0);
  EXPECT_NE(scriptedLine.sent.find(
                "\x1b[2J\x1b[H\r\n\r\n\r\n  * MORBiN has trapped a runtime error.\r\n"),
            std::string::npos);
  EXPECT_NE(scriptedLine.sent.find("  I/O ERROR: Disk write error at "), std::string::npos);
}

TEST(ExitHandler, OtherEndsKeepTheirLevelAndShowNoReport) {
  BootDoorMachine(LocalSeconds(12, 0, 0));
  EXPECT_EQ(pc::RunProgram(EndWithLevelOne), 1);
  EXPECT_EQ(ScreenRow(1).substr(0, 4), "bye ");
  for (int row = 2; row <= 25; ++row) EXPECT_EQ(ScreenRow(row), std::string(80, ' ')) << row;
}

TEST(ExitHandler, ScreenIsPutBackAsFound) {
  BootDoorMachine(LocalSeconds(12, 0, 0));
  uint8_t startAttr = pc::consoleAttr;
  EXPECT_EQ(pc::RunProgram(ChangeScreenThenEnd), 0);
  EXPECT_EQ(pc::CurrentVideoMode(), 3);
  EXPECT_EQ(pc::ScreenRows(), 25);
  EXPECT_EQ(pc::consoleAttr, startAttr);
  constexpr uint8_t kCursorHidden = 0x20;
  EXPECT_EQ(pc::BdaByte(pc::kBdaCursorType + 1) & kCursorHidden, 0);
}

TEST(ExitHandler, FatalErrorShowsItsReportLocallyAndEndsWithItsCode) {
  BootDoorMachine(LocalSeconds(12, 0, 0));
  size_t tonesBefore = pc::ToneLog().size();
  EXPECT_EQ(pc::RunProgram(PortFailure), 99);
  EXPECT_EQ(ScreenRow(2).substr(0, 14), "No carrier... ");
  EXPECT_EQ(ScreenRow(3).substr(0, 15), "Error code: 99 ");
  EXPECT_GT(pc::ToneLog().size(), tonesBefore);  // the bell
}

}  // namespace

namespace {

TEST(CursorState, SaveThenRestorePutsCursorAndColourBack) {
  BootDoorMachine(LocalSeconds(12, 0, 0));
  WriteText(PString("\x1b[5;10H"));
  pc::consoleAttr = 0x1E;
  SaveCursorState();
  WriteText(PString("\x1b[20;70Hmoved\x1b[0m"));
  RestoreCursorState();
  EXPECT_EQ(pc::CursorColumn(), 10);
  EXPECT_EQ(pc::CursorRow(), 5);
  EXPECT_EQ(pc::consoleAttr, 0x1E);
}

}  // namespace
