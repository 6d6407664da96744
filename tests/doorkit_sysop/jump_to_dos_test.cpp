// Alt-J runs the command interpreter for the sysop: the door swapped out,
// the interpreter started with the PROMPT the kit set, the caller greeted
// before and after, and the door going on as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "doorkit/input/key_wait.h"
#include "doorkit/session.h"
#include "pc/core/interrupts.h"
#include "pc/core/memory.h"
#include "shell/comspec.h"
#include "shell/env_table.h"
#include "tests/doorkit_sysop/sysop_fixture.h"
#include "tests/support/door/door_fixture.h"

namespace {

struct SeenExec {
  int count = 0;
  std::string program;
  uint8_t tailLength = 0xFF;
  std::string environment;
  bool swapFileThere = false;
  uint8_t method = 0;  // of the swap record in the door's PSP
};

SeenExec seen;
pc::FarPtr realDos;
std::filesystem::path folder;

void ScriptedExec(pc::Regs& r) {
  if (r.ax != 0x4B00) return pc::CallFar(realDos, r);
  ++seen.count;
  for (uint16_t i = 0; pc::PeekByte(r.ds, uint16_t(r.dx + i)) != 0; ++i)
    seen.program.push_back(char(pc::PeekByte(r.ds, uint16_t(r.dx + i))));
  pc::FarPtr tail = pc::PeekFarPtr(r.es, uint16_t(r.bx + 2));
  seen.tailLength = pc::PeekByte(tail.segment, tail.offset);
  uint16_t env = pc::PeekWord(r.es, r.bx);
  for (uint16_t i = 0; env != 0 && i < 0x1000; ++i) {
    char c = char(pc::PeekByte(env, i));
    if (c == 0 && pc::PeekByte(env, uint16_t(i + 1)) == 0) break;
    seen.environment.push_back(c == 0 ? '|' : c);
  }
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename() != "SHELL.COM") seen.swapFileThere = true;
  uint16_t psp = 0;
  {
    pc::Regs g;
    g.set_ah(0x62);
    pc::CallFar(realDos, g);
    psp = g.bx;
  }
  seen.method = pc::PeekByte(psp, 0x28F + 0x12);
  r.ax = 0;
  r.set_carry(false);
}

TEST(SysopDos, AltJRunsTheInterpreterAndTheDoorGoesOn) {
  SysopMachine machine("{Alt-J}x");
  machine.WriteFile("SHELL.COM", "x");
  folder = machine.folder;
  seen = SeenExec{};
  InitComspec();
  PutEnvVar(PString("COMSPEC=SHELL.COM"));
  UseScriptedLine();  // a caller on the line
  realDos = pc::GetVector(0x21);
  pc::SetVector(0x21, pc::AllocateNativeStub(ScriptedExec));

  EXPECT_EQ(GetKey(), 'x');

  EXPECT_EQ(seen.count, 1);
  EXPECT_TRUE(seen.program.ends_with("\\SHELL.COM")) << seen.program;
  EXPECT_EQ(seen.tailLength, 0);  // an interactive interpreter
  EXPECT_NE(seen.environment.find("PROMPT=Type \"EXIT\" to return to MORBiN Version 2.67$_$p$g"),
            std::string::npos);
  // The door was away: in EMS, XMS or a swap file beside it.
  EXPECT_TRUE(seen.method == 1 || seen.method == 2 || seen.method == 4) << int(seen.method);
  EXPECT_EQ(seen.swapFileThere, seen.method == 4);
  EXPECT_EQ(scriptedLine.sent, "SysOp has left the building...Thnx for waiting.");
  EXPECT_EQ(scriptedLine.receiveFlushes, 1);
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1u);  // and the swap file is gone
}

// A sysop may go to DOS more than once in a call: each Alt-J runs the
// interpreter (the machine's own, reached along PATH) and comes back.
TEST(SysopDos, TwoAltJInOneVisitEachRunTheInterpreter) {
  SysopMachine machine("{Alt-J}EXIT{Enter}{Alt-J}EXIT{Enter}x");
  UseScriptedLine();
  EXPECT_EQ(GetKey(), 'x');
  EXPECT_EQ(scriptedLine.sent,
            "SysOp has left the building...Thnx for waiting."
            "SysOp has left the building...Thnx for waiting.");
  EXPECT_EQ(scriptedLine.receiveFlushes, 2);
}

}  // namespace
