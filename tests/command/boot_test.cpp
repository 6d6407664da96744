// The booted machine serves the interpreter where COMSPEC names it: a DOS
// exec of Z:\COMMAND.COM runs it, with the machine's own BIOS keyboard and
// screen.
#include "pc/boot.h"

#include <gtest/gtest.h>

#include <string>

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
// The colour text screen: 80 columns of character and attribute.
constexpr uint16_t kTextSegment = 0xB800;
constexpr int kColumns = 80;
constexpr int kRows = 25;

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

class BootedCommandInterpreter : public ::testing::Test {
 protected:
  // The machine booted with the key script typed at the keyboard.
  void Boot(const std::string& keyScript = {}) {
    pc::MachineConfig config;
    config.clock.mode = pc::ClockMode::kManual;
    config.keyScript = keyScript;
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
  }

  // 4B00h of Z:\COMMAND.COM with the tail, the parameter block at 0100h and
  // the tail at 0200h; DOS's answer.
  pc::Regs Exec(const std::string& tail) {
    pc::CopyToMemory(work, 0, "Z:\\COMMAND.COM\0", 15);
    pc::PokeByte(work, 0x0200, uint8_t(tail.size()));
    pc::CopyToMemory(work, 0x0201, tail.data(), uint32_t(tail.size()));
    pc::PokeByte(work, uint16_t(0x0201 + tail.size()), 0x0D);
    pc::PokeWord(work, 0x0100, 0);  // the parent's environment
    pc::PokeWord(work, 0x0102, 0x0200);
    pc::PokeWord(work, 0x0104, work);
    for (uint16_t fcb : {0x0106, 0x010A}) {
      pc::PokeWord(work, fcb, 0x0300);
      pc::PokeWord(work, uint16_t(fcb + 2), work);
    }
    return Dos(0x4B00, 0x0100, 0, 0);
  }

  // The characters of the text screen, each row's blanks behind cut off.
  std::string Screen() {
    std::string text;
    for (int row = 0; row < kRows; ++row) {
      std::string line;
      for (int column = 0; column < kColumns; ++column)
        line += char(pc::PeekByte(kTextSegment, uint16_t((row * kColumns + column) * 2)));
      line.erase(line.find_last_not_of(' ') + 1);
      text += line + "\n";
    }
    return text;
  }

  std::shared_ptr<pc::MemoryDrive> drive = std::make_shared<pc::MemoryDrive>();
};

TEST_F(BootedCommandInterpreter, AnExecOfComspecRunsIt) {
  Boot();
  // Find first lists it on Z:.
  pc::CopyToMemory(work, 0, "Z:\\COMMAND.COM\0", 15);
  EXPECT_FALSE(Dos(0x4E00, 0, 0, 0).carry());
  pc::Regs r = Exec(" /C ECHO booted>X.TXT");
  ASSERT_FALSE(r.carry()) << r.ax;
  EXPECT_EQ(Dos(0x4D00).ax, 0);
  EXPECT_EQ(drive->FileBytes("X.TXT"), "booted\r\n");
}

// Ctrl-Break pressed while the batch file runs (after PAUSE took its key):
// the BIOS stores its word, and the next line asks.
TEST_F(BootedCommandInterpreter, CtrlBreakAtTheKeyboardAsksBeforeTheNextBatchLine) {
  for (char answer : {'y', 'n'}) {
    SCOPED_TRACE(answer);
    drive->PutFile("GO.BAT", "@PAUSE\r\n@ECHO two\r\n");
    Boot(std::string("x{Ctrl-Break}") + answer);
    pc::Regs r = Exec(" /C GO");
    ASSERT_FALSE(r.carry()) << r.ax;
    EXPECT_EQ(Dos(0x4D00).ax, 0);
    std::string shown = Screen();
    std::string expected = std::string(
                               "Press any key to continue . . .\n^C\nTerminate batch job "
                               "(Y/N)? ") +
                           answer + "\n" + (answer == 'n' ? "two\n" : "");
    EXPECT_NE(shown.find(expected), std::string::npos) << shown;
    EXPECT_EQ(shown.find("two") != std::string::npos, answer == 'n') << shown;
  }
}

}  // namespace
}  // namespace commandtest
