// The sysop's Alt keys on a visit: chat with the caller, garbage, the clear
// screen, the file prompt, the visit to DOS and the three ways out.
#include <gtest/gtest.h>

#include <string>

#include "doorkit/input/key_wait.h"
#include "doorkit/output/output.h"
#include "doorkit/session.h"
#include "doorkit/sysop/status_bar.h"
#include "pc/core/clock.h"
#include "shell/env_table.h"
#include "tests/doorkit_sysop/sysop_fixture.h"
#include "tests/support/door/door_fixture.h"

namespace {

constexpr uint16_t kLevel = 1143;
constexpr uint16_t kBoardName = 501;
const std::string kSysopColour = "\x1b[0;1;33m";
const std::string kCallerColour = "\x1b[0;1;36m";

void Arrive(const std::string& bytes) {
  for (char c : bytes) scriptedLine.incoming.push_back(static_cast<uint8_t>(c));
}

// A remote visit on the scripted line with the default chat colours.
void RemoteVisit() {
  UseScriptedLine();
  SetBbsColour(5, PString(kSysopColour));
  SetBbsColour(6, PString(kCallerColour));
}

TEST(SysopChat, BothTypistsInTheirColoursUntilEsc) {
  // The caller types first; the sysop answers after a pause.
  SysopMachine machine("{Alt-C}{Wait:2}o{Bksp}k{Enter}{Esc}z");
  machine.WriteFile("CHATSTART.ASC", "Chat begins\r\n");
  machine.WriteFile("CHATEND.ASC", "Chat ends\r\n");
  RemoteVisit();
  Arrive("hi\x1b[A");
  EXPECT_EQ(GetKey(), 'z');
  std::string expected = "Chat begins\r\n" + kCallerColour + "h" + kCallerColour + "i" +
                         kCallerColour + "\xC8" + kSysopColour + "o" + "\x1b[1D " + kSysopColour +
                         "\b" + kSysopColour + "k" + "\r\n" + kSysopColour + "\r" + kSysopColour +
                         "\x1b" + "Chat ends\r\n";
  EXPECT_EQ(scriptedLine.sent, expected);
  // Locally: the caller's cyan, the up arrow as one character, the sysop's
  // yellow "k" over the rubbed-out "o".
  EXPECT_EQ(Row(2).substr(0, 4), "hi\xC8k");
  EXPECT_EQ(Attr(1, 2), 0x0B);
  EXPECT_EQ(Attr(3, 2), 0x0B);
  EXPECT_EQ(Attr(4, 2), 0x0E);
}

TEST(SysopChat, TheKeyWaitStillServesTheSysopKeysDuringChat) {
  SysopMachine machine("{Alt-C}{F5}{Shift-Up}a{Esc}z");
  DoorSession.timeLimit = 10;
  EXPECT_EQ(GetKey(), 'z');
  EXPECT_EQ(DoorSession.statusBarPage, 5);
  EXPECT_EQ(DoorSession.timeLimit, 11);
}

TEST(SysopChat, TheCallersTimeLimitStillEndsTheVisit) {
  SysopMachine machine("{Alt-C}");
  machine.WriteFile("CHATSTART.ASC", "Chat begins\r\n");
  DoorSession.timeLimitActive = true;
  DoorSession.timeLimit = 1;
  pc::AdvanceClockNs(int64_t{61} * 1'000'000'000);
  EXPECT_EQ(ExitLevelOf([] { GetKey(); }), 0);
  std::string screen;
  for (int row = 1; row <= 25; ++row) screen += Row(row) + "\n";
  size_t chat = screen.find("Chat begins");
  ASSERT_NE(chat, std::string::npos) << screen;
  EXPECT_NE(screen.find("Your time limit has expired", chat), std::string::npos) << screen;
}

TEST(SysopGarbage, EightToTwentyTwoPrintableBytesEachTime) {
  SysopMachine machine("{Alt-G}x{Alt-G}y{Alt-G}z");
  RemoteVisit();
  std::string bursts[3];
  for (std::string& burst : bursts) {
    scriptedLine.sent.clear();
    GetKey();
    burst = scriptedLine.sent;
    EXPECT_GE(burst.size(), 8u);
    EXPECT_LE(burst.size(), 22u);
    for (char c : burst) {
      EXPECT_GE(static_cast<uint8_t>(c), 0x21);
      EXPECT_LE(static_cast<uint8_t>(c), 0xFE);
    }
  }
  EXPECT_NE(bursts[0], bursts[1]);
  EXPECT_NE(bursts[1], bursts[2]);
}

TEST(SysopScreen, AltSClearsBothScreensBarKept) {
  SysopMachine machine("{F5}{Alt-S}x");
  RemoteVisit();
  WriteText(PString("old text"));
  EXPECT_EQ(GetKey(), 'x');
  EXPECT_NE(scriptedLine.sent.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(Row(3), std::string(80, ' '));
  EXPECT_EQ(Row(1).substr(0, 7), " Alt: [");
}

TEST(SysopExits, AltQThrowsTheCallerOutWithLevelOne) {
  SysopMachine machine("{Alt-Q}");
  RemoteVisit();
  DoorSession.ansiEnabled = true;
  PutConfigString(kBoardName, "The Board");
  int64_t startNs = pc::MachineNowNs();
  EXPECT_EQ(ExitLevelOf([] { GetKey(); }), 1);
  const std::string& sent = scriptedLine.sent;
  size_t clear = sent.find("\x1b[2J");
  ASSERT_NE(clear, std::string::npos);
  EXPECT_EQ(sent.substr(0, 2), "\x1b[");  // white on black first
  EXPECT_EQ(sent[clear - 1], 'm');
  EXPECT_EQ(sent.substr(clear),
            "\x1b[2J\x1b[H\a\r\nThe Sysop is throwing you out of the door!\r\n"
            "Standby as control returns to The Board\r\n5 4 3 2 1 Poff!");
  EXPECT_GE(pc::MachineNowNs() - startNs, 1'000'000'000);
  EXPECT_EQ(scriptedLine.transmitFlushes, 0);
}

TEST(SysopExits, AltLLocksOutWithLevelZeroInTheRecord) {
  SysopMachine machine("{Alt-L}");
  machine.WriteFile("LOCKOUT.ASC", "You are locked out\r\n");
  RemoteVisit();
  DoorSession.dropRecord[kLevel] = 100;
  DoorSession.dropRecord[kLevel + 1] = 1;
  EXPECT_EQ(ExitLevelOf([] { GetKey(); }), 0);
  EXPECT_EQ(DoorSession.dropRecord[kLevel], 0);
  EXPECT_EQ(DoorSession.dropRecord[kLevel + 1], 0);
  EXPECT_EQ(scriptedLine.sent, "You are locked out\r\n");
}

TEST(SysopExits, AltHEndsTheVisit) {
  SysopMachine machine("{Alt-H}");
  DoorSession.dropRecord[kLevel] = 100;
  EXPECT_EQ(ExitLevelOf([] { GetKey(); }), 0);
  EXPECT_EQ(DoorSession.dropRecord[kLevel], 100);
}

TEST(SysopDos, AltJSetsThePromptAndGreetsTheCallerBack) {
  SysopMachine machine("{Alt-J}EXIT{Enter}x");
  RemoteVisit();
  EXPECT_EQ(GetKey(), 'x');
  EXPECT_EQ(scriptedLine.sent, "SysOp has left the building...Thnx for waiting.");
  EXPECT_EQ(GetEnvVar(PString("PROMPT")), "Type \"EXIT\" to return to MORBiN Version 2.67$_$p$g");
  EXPECT_EQ(scriptedLine.receiveFlushes, 1);
}

TEST(SysopFilePrompt, EscPutsThePreviousPageBackAndReadsNoRemoteInput) {
  SysopMachine machine("{F6}{Alt-T}ab{Esc}x");
  RemoteVisit();
  Arrive("QR");
  ShowBarPage(6);
  std::string row1 = Row(1), row2 = Row(2);
  EXPECT_EQ(GetKey(), 'x');
  EXPECT_EQ(Row(1), row1);
  EXPECT_EQ(Row(2), row2);
  EXPECT_EQ(DoorSession.statusBarPage, 6);
  EXPECT_EQ(scriptedLine.incoming.size(), 2u);
  EXPECT_EQ(scriptedLine.sent, "");
}

TEST(SysopFilePrompt, TheNamedFileIsShownToBothSides) {
  // A rubbed-out letter and an arrow key are no part of the name.
  SysopMachine machine("{F5}{Alt-T}NX{Bksp}{Left}OTE.TXT{Enter}x");
  machine.WriteFile("NOTE.TXT", "first line\r\nsecond\r\n");
  RemoteVisit();
  EXPECT_EQ(GetKey(), 'x');
  EXPECT_EQ(scriptedLine.sent, "\r\nfirst line\r\nsecond\r\n");
  EXPECT_EQ(Row(4).substr(0, 11), "first line ");
  EXPECT_EQ(Row(1).substr(0, 7), " Alt: [");
}

TEST(SysopFilePrompt, WithoutAPageBeforeThePromptStaysOnTheBar) {
  SysopMachine machine("{Alt-T}MISSING.TXT{Enter}x");
  RemoteVisit();
  EXPECT_EQ(GetKey(), 'x');
  EXPECT_EQ(scriptedLine.sent, "");
  EXPECT_TRUE(DoorSession.statusBarShown);
  EXPECT_EQ(DoorSession.statusBarPage, 0);
  EXPECT_NE(Row(1).find("[ Enter path + filename to display or Esc to quit ]"), std::string::npos);
  EXPECT_EQ(Row(1)[1], '\xC4');
  // The name as typed, over the field's dots.
  EXPECT_EQ(Row(2), " [MISSING.TXT" + std::string(65, '\xFA') + "] ");
  EXPECT_EQ(Attr(3, 2), 0x74);
}

}  // namespace
