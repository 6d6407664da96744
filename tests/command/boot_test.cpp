// The booted machine serves the interpreter where COMSPEC names it: a DOS
// exec of Z:\COMMAND.COM runs it.
#include "pc/boot.h"

#include <gtest/gtest.h>

#include "pc/core/memory.h"
#include "pc/core/regs.h"
#include "pc/dos/dos.h"
#include "pc/dos/memory_drive.h"

namespace commandtest {
namespace {

// Names and blocks in the loaded program's own block, cut to 64 KB so
// that the child has room.
uint16_t work = 0;
constexpr uint16_t kProgramParagraphs = 0x1000;
constexpr uint16_t kWorkAfterPsp = 0x0100;

pc::Regs Dos(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  pc::Regs r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  r.ds = r.es = work;
  pc::MsDos(r);
  return r;
}

TEST(BootedCommandInterpreter, AnExecOfComspecRunsIt) {
  pc::MachineConfig config;
  config.clock.mode = pc::ClockMode::kManual;
  auto drive = std::make_shared<pc::MemoryDrive>();
  config.drives[3] = drive;
  pc::BootMachine(config);
  ASSERT_TRUE(pc::LoadProgram({"D:\\DOOR.EXE"}, {}));
  Dos(0x0E00, 0, 0, 3);
  pc::Regs resize;
  resize.ax = 0x4A00;
  resize.bx = kProgramParagraphs;
  resize.es = Dos(0x6200).bx;
  pc::MsDos(resize);
  ASSERT_FALSE(resize.carry());
  work = uint16_t(resize.es + kWorkAfterPsp);
  // Find first lists it on Z:.
  pc::CopyToMemory(work, 0, "Z:\\COMMAND.COM\0", 15);
  EXPECT_FALSE(Dos(0x4E00, 0, 0, 0).carry());
  // 4B00h with the parameter block at 0100h and the tail at 0200h.
  const char tail[] = "\x15 /C ECHO booted>X.TXT\r";
  pc::CopyToMemory(work, 0x0200, tail, sizeof tail - 1);
  pc::PokeWord(work, 0x0100, 0);  // the parent's environment
  pc::PokeWord(work, 0x0102, 0x0200);
  pc::PokeWord(work, 0x0104, work);
  for (uint16_t fcb : {0x0106, 0x010A}) {
    pc::PokeWord(work, fcb, 0x0300);
    pc::PokeWord(work, uint16_t(fcb + 2), work);
  }
  pc::Regs r = Dos(0x4B00, 0x0100, 0, 0);
  ASSERT_FALSE(r.carry()) << r.ax;
  EXPECT_EQ(Dos(0x4D00).ax, 0);
  EXPECT_EQ(drive->FileBytes("X.TXT"), "booted\r\n");
}

}  // namespace
}  // namespace commandtest
