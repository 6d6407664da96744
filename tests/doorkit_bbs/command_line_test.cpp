// The command line's two passes, the help screen and the two numbered
// errors, on the local screen of a machine loaded with the arguments.
#include "doorkit/bbs/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doorkit/output/output.h"
#include "doorkit/session.h"
#include "doorkit/start_door.h"
#include "pc/crt/console.h"
#include "pc/runtime/exit.h"
#include "tests/doorkit_bbs/bbs_fixture.h"
#include "tests/support/door/door_fixture.h"

namespace {

const std::string kRule(25, '\xC4');

std::string Trimmed(const std::string& row) { return row.substr(0, row.find_last_not_of(' ') + 1); }

// A drop file for node 0 saying remote, ANSI on, 30 minutes left; and node
// 3 and 5 files that name their node in the user name.
void MakeBbsFiles(const BbsFolder& folder) {
  ASSERT_EQ(RunPcefile({"drop", folder.File("PCEDOOR.DA0").string(), "set", "user=Node Zero",
                        "timeleft=30", "ansi=1", "local=0", "port=1"}),
            0);
  ASSERT_EQ(RunPcefile({"drop", folder.File("PCEDOOR.DA3").string(), "set", "user=Node Three"}), 0);
  ASSERT_EQ(RunPcefile({"drop", folder.File("PCEDOOR.DA5").string(), "set", "user=Node Five"}), 0);
  ASSERT_EQ(RunPcefile({"config", folder.File("EXPRESS.CF0").string(), "set", "board=Zero"}), 0);
}

int ParseWith(const BbsFolder& folder, const std::vector<std::string>& args) {
  BootWithCommandLine(LocalSeconds(12, 0, 0), args, {"PCEXPRESS=" + folder.path.string()});
  return ExitLevelOf(ParseCommandLine);
}

TEST(CommandLine, ArgumentsThatEndTheDoor) {
  BbsFolder folder;
  MakeBbsFiles(folder);
  struct Case {
    std::vector<std::string> args;
    int level;
  } cases[] = {
      {{"X"}, 1},          {{"-"}, 1},          {{"/"}, 1},         {{"-L", "X"}, 1},
      {{"X", "-?"}, 1},    {{"-?", "X"}, 0},    {{"-N:5"}, 2},      {{"-N12"}, 2},
      {{"-N"}, 2},         {{"-NX"}, 2},        {{"/n:"}, 2},       {{"-?"}, 0},
      {{"/?", "-N:5"}, 0}, {{"-N:5", "-?"}, 2}, {{"-L", "-Q"}, -1}, {{}, -1},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const std::string& a : c.args) name += a + " ";
    EXPECT_EQ(ParseWith(folder, c.args), c.level) << name;
    // Every end comes before any BBS file is read.
    if (c.level >= 0) {
      EXPECT_FALSE(DoorSession.dropFileLoaded) << name;
    }
  }
}

TEST(CommandLine, ErrorReportsOnTheLocalScreen) {
  BbsFolder folder;
  EXPECT_EQ(ParseWith(folder, {"X"}), 1);
  EXPECT_EQ(Trimmed(ScreenRow(1)), "");
  EXPECT_EQ(Trimmed(ScreenRow(2)), "MORBiN 2.67: Abnormal termination.");
  EXPECT_EQ(Trimmed(ScreenRow(3)), "ERROR #1 Unknown or incorrect argument on command line.");
  EXPECT_EQ(Trimmed(ScreenRow(4)), "");
  EXPECT_EQ(Trimmed(ScreenRow(5)), "Use /? or -? for help with command line switches...");
  EXPECT_EQ(pc::CursorRow(), 7);

  EXPECT_EQ(ParseWith(folder, {"-N:5"}), 2);
  EXPECT_EQ(Trimmed(ScreenRow(3)),
            "ERROR #2 Invalid or missing value in -N:x. \"x\" should be 0..9");
}

TEST(CommandLine, HelpScreen) {
  BbsFolder folder;
  EXPECT_EQ(ParseWith(folder, {"-?"}), 0);
  const char* rows[] = {
      "",
      " Valid command line switches for all doors written with MORBiN Version 2.67",
      "",
      " -A  Force no ANSI color switch",
      " -C  Force no carrier checking switch",
      " -D  Force no direct screen writes switch",
      " -L  Force local mode switch",
      " -I  Force internal ansi emulation switch",
      " -N  Node number switch",
      " -T  Time limit override switch",
      " -Q  Local quiet mode switch",
      " -?  This help screen switch",
      "",
  };
  for (int i = 0; i < 13; ++i) EXPECT_EQ(Trimmed(ScreenRow(i + 1)), rows[i]) << i + 1;
  std::string rule = Trimmed(ScreenRow(14));
  ASSERT_EQ(rule.size(), 79u);
  EXPECT_EQ(rule.substr(0, 26), " " + kRule);
  EXPECT_EQ(rule.substr(55), std::string(24, '\xC4'));
  EXPECT_EQ(rule[26], '[');
  EXPECT_EQ(rule[54], ']');
  EXPECT_NE(rule.find("MORBiN"), std::string::npos);
}

TEST(CommandLine, NodeSwitchPicksTheNodesFiles) {
  BbsFolder folder;
  MakeBbsFiles(folder);
  struct Case {
    std::vector<std::string> args;
    uint8_t node;
    const char* user;
  } cases[] = {
      {{}, 0, "Node Zero"},
      {{"-N3"}, 3, "Node Three"},
      {{"/n5"}, 5, "Node Five"},
      {{"-n3", "-X", "/N5"}, 5, "Node Five"},  // the last one counts; -X does nothing
      {{"-N7"}, 7, ""},                        // no files for node 7
  };
  for (const Case& c : cases) {
    ASSERT_EQ(ParseWith(folder, c.args), -1);
    EXPECT_EQ(DoorSession.nodeNumber, c.node);
    EXPECT_EQ(DoorSession.dropFileLoaded, *c.user != '\0') << int(c.node);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(DoorSession.dropRecord) + 1,
                          DoorSession.dropRecord[0]),
              c.user);
  }
}

// Each switch against what the drop file says: it says remote, ANSI on and a
// time limit.
TEST(CommandLine, SwitchesOverrideTheDropFile) {
  BbsFolder folder;
  MakeBbsFiles(folder);
  ASSERT_EQ(ParseWith(folder, {}), -1);
  EXPECT_FALSE(DoorSession.localMode);
  EXPECT_TRUE(DoorSession.ansiEnabled);
  EXPECT_TRUE(DoorSession.carrierCheck);
  EXPECT_TRUE(DoorSession.timeLimitActive);
  EXPECT_FALSE(DoorSession.quietLocal);
  EXPECT_FALSE(pc::consoleViaBios);

  struct Case {
    const char* arg;
    bool DoorSessionState::*flag;  // nullptr: the console's BIOS writing
    bool value;
  } cases[] = {
      {"-A", &DoorSessionState::ansiEnabled, false},
      {"/a", &DoorSessionState::ansiEnabled, false},
      {"-C", &DoorSessionState::carrierCheck, false},
      {"-L", &DoorSessionState::localMode, true},
      {"-T", &DoorSessionState::timeLimitActive, false},
      {"/t", &DoorSessionState::timeLimitActive, false},
      {"-Tx", &DoorSessionState::timeLimitActive, false},
      {"-Q", &DoorSessionState::quietLocal, true},
      {"-D", nullptr, true},
  };
  for (const Case& c : cases) {
    pc::consoleViaBios = false;
    ASSERT_EQ(ParseWith(folder, {c.arg}), -1) << c.arg;
    bool actual = c.flag ? DoorSession.*c.flag : pc::consoleViaBios;
    EXPECT_EQ(actual, c.value) << c.arg;
  }
  pc::consoleViaBios = false;

  BootWithCommandLine(LocalSeconds(12, 0, 0), {"-I"}, {});
  DoorSession.localOutputMode = kLocalOutputDosConsole;
  ASSERT_EQ(ExitLevelOf(ParseCommandLine), -1);
  EXPECT_EQ(DoorSession.localOutputMode, kLocalOutputEmulator);
}

// Start-up reads the whole command line before it opens any port: a bad
// argument ends a remote visit with nothing sent to the caller.
TEST(CommandLine, BadArgumentEndsStartUpBeforeThePort) {
  BbsFolder folder;
  MakeBbsFiles(folder);
  BootWithCommandLine(LocalSeconds(12, 0, 0), {"-L", "bad"}, {"PCEXPRESS=" + folder.path.string()});
  UseScriptedLine();
  DoorSession.port = nullptr;
  EXPECT_EQ(ExitLevelOf(StartDoor), 1);
  EXPECT_EQ(DoorSession.port, nullptr);
  EXPECT_EQ(scriptedLine.sent, "");
  EXPECT_EQ(Trimmed(ScreenRow(3)), "ERROR #1 Unknown or incorrect argument on command line.");
  pc::exitProc = nullptr;
}

}  // namespace
