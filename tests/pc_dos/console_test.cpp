// The console device behind handles 0-2: output through int 29h, input from
// int 16h, each reached through the vector table.
#include "pc/core/interrupts.h"
#include "tests/pc_dos/dos_fixture.h"

namespace dostest {
namespace {

// Files are not the point here: D: is a drive in memory.
class ConsoleTest : public MemoryDosTest {
 protected:
  void SetUp() override {
    MemoryDosTest::SetUp();
    pc::SetVector(0x29, pc::AllocateNativeStub([this](pc::Regs& r) { screen += char(r.al()); }));
    pc::SetVector(0x16, pc::AllocateNativeStub([this](pc::Regs& r) {
                    if (r.ah() == 0x00) {
                      ASSERT_LT(nextKey, keys.size()) << "read past the typed keys";
                      r.ax = uint8_t(keys[nextKey++]);
                    } else if (r.ah() == 0x01) {
                      r.set_zero(nextKey >= keys.size());
                    }
                  }));
    pc::SetVector(0x23, pc::AllocateNativeStub([this](pc::Regs&) { ++breaks; }));
  }
  std::string screen;
  std::string keys;
  size_t nextKey = 0;
  int breaks = 0;
};

TEST_F(ConsoleTest, WritesToStandardOutputAndErrorGoThroughInt29) {
  EXPECT_EQ(Write(1, "Hi\r\n"), 4);
  EXPECT_EQ(Write(2, "err"), 3);
  EXPECT_EQ(screen, "Hi\r\nerr");
  int con = Open("CON", 1);
  ASSERT_GE(con, 0);
  Write(con, "!");
  EXPECT_EQ(screen, "Hi\r\nerr!");
}

TEST_F(ConsoleTest, CookedReadEditsEchoesAndHandsOutTheLineWithCrLf) {
  keys = "ab\bc\r";
  EXPECT_EQ(Read(0, 2), "ac");
  EXPECT_EQ(Read(0, 10), "\r\n");
  EXPECT_EQ(screen, "ab\b \bc\r\n");
  EXPECT_EQ(nextKey, keys.size());
}

TEST_F(ConsoleTest, CtrlCCallsInt23AndStartsTheLineAgain) {
  keys = "xy\x03z\r";
  EXPECT_EQ(Read(0, 10), "z\r\n");
  EXPECT_EQ(breaks, 1);
  EXPECT_EQ(screen, "xy^C\r\nz\r\n");
}

// Ctrl-Break: the BIOS stores the word 0000h, which the line editor takes
// as Ctrl-C.
TEST_F(ConsoleTest, CtrlBreakInTheLineEditorIsCtrlC) {
  keys = std::string("xy\0z\r", 5);
  EXPECT_EQ(Read(0, 10), "z\r\n");
  EXPECT_EQ(breaks, 1);
  EXPECT_EQ(screen, "xy^C\r\nz\r\n");
}

TEST_F(ConsoleTest, RawModeReadsKeysWithoutEcho) {
  pc::Regs r = Dos(0x4400, 0);
  r = Dos(0x4401, 0, 0, uint16_t((r.dx | 0x20) & 0xFF));
  ASSERT_FALSE(r.carry());
  EXPECT_EQ(Dos(0x4400, 0).dx & 0x20, 0x20);
  keys = "q\r";
  EXPECT_EQ(Read(0, 2), "q\r");
  EXPECT_EQ(screen, "");
}

TEST_F(ConsoleTest, InputStatusFollowsTheKeyboard) {
  EXPECT_EQ(Dos(0x4406, 0).al(), 0x00);
  keys = "k";
  EXPECT_EQ(Dos(0x4406, 0).al(), 0xFF);
}

TEST_F(ConsoleTest, CharacterServicesFollowStandardInputAndOutput) {
  Dos(0x0200, 0, 0, 'A');
  PutString(kNameOffset, "B$not this");
  Dos(0x0900, 0, 0, kNameOffset);
  Dos(0x0600, 0, 0, 'C');
  EXPECT_EQ(screen, "ABC");

  pc::Regs r = Dos(0x06FF, 0, 0, 0xFF);
  EXPECT_TRUE(r.zero());  // nothing typed
  keys = "xyz";
  r = Dos(0x06FF, 0, 0, 0xFF);
  EXPECT_FALSE(r.zero());
  EXPECT_EQ(r.al(), 'x');
  EXPECT_EQ(Dos(0x0800).al(), 'y');
  EXPECT_EQ(Dos(0x0100).al(), 'z');
  EXPECT_EQ(screen, "ABCz");  // only 01h echoes
  EXPECT_EQ(Dos(0x0B00).al(), 0x00);

  // Redirected output goes to the file.
  int h = Create("OUT.TXT");
  Dos(0x4600, uint16_t(h), 1);
  PutString(kNameOffset, "to file$");
  Dos(0x0900, 0, 0, kNameOffset);
  Close(1);
  Close(h);
  EXPECT_EQ(drive->FileBytes("OUT.TXT"), "to file");
  EXPECT_EQ(screen, "ABCz");
}

TEST_F(ConsoleTest, BufferedInputStopsTakingCharactersWhenTheBufferIsFull) {
  keys = "abcd\b\bxyz\r";
  pc::PokeByte(kScratchSegment, kBufferOffset, 4);  // three characters and the CR
  Dos(0x0A00, 0, 0, kBufferOffset);
  EXPECT_EQ(pc::PeekByte(kScratchSegment, kBufferOffset + 1), 3);
  std::string text(4, '\0');
  pc::CopyFromMemory(kScratchSegment, kBufferOffset + 2, text.data(), 4);
  EXPECT_EQ(text, "axy\r");
  EXPECT_EQ(screen, "abc\b \b\b \bxy\r\n");
}

// Keys with scan codes (high byte) for the template keys: F1 3B00h, F3
// 3D00h, Right 4D00h; Esc is 011Bh.
struct TemplateCase {
  const char* what;
  std::vector<uint16_t> keys;
  const char* line;
  const char* screen;
};

TEST_F(ConsoleTest, BufferedInputEditsAgainstTheTemplateOfTheLastLine) {
  const std::vector<TemplateCase> cases = {
      {"F3 copies the whole template", {0x3D00, 0x1C0D}, "DIR /W", "DIR /W\r\n"},
      {"typed characters replace the template's",
       {'C', 'O', 0x3D00, 0x1C0D},
       "COR /W",
       "COR /W\r\n"},
      {"F1 and Right copy one each", {0x3B00, 0x4D00, 0x1C0D}, "DI", "DI\r\n"},
      {"Esc drops the line", {'x', 0x011B, 0x3D00, 0x1C0D}, "DIR /W", "x\\\r\nDIR /W\r\n"},
      {"backspace moves back in the template",
       {0x3D00, 8, 8, 0x3D00, 0x1C0D},
       "DIR /W",
       "DIR /W\b \b\b \b/W\r\n"},
  };
  for (const TemplateCase& c : cases) {
    size_t next = 0;
    pc::SetVector(0x16, pc::AllocateNativeStub([&](pc::Regs& r) {
                    if (r.ah() == 0x00) {
                      ASSERT_LT(next, c.keys.size()) << c.what;
                      r.ax = c.keys[next++];
                    }
                  }));
    screen.clear();
    pc::PokeByte(kScratchSegment, kBufferOffset, 20);
    pc::PokeByte(kScratchSegment, kBufferOffset + 1, 6);
    PutString(kBufferOffset + 2, "DIR /W\r");
    Dos(0x0A00, 0, 0, kBufferOffset);
    uint8_t count = pc::PeekByte(kScratchSegment, kBufferOffset + 1);
    std::string text(count, '\0');
    pc::CopyFromMemory(kScratchSegment, kBufferOffset + 2, text.data(), count);
    EXPECT_EQ(text, c.line) << c.what;
    EXPECT_EQ(pc::PeekByte(kScratchSegment, uint16_t(kBufferOffset + 2 + count)), 0x0D) << c.what;
    EXPECT_EQ(screen, c.screen) << c.what;
  }
}

TEST_F(ConsoleTest, DefaultCriticalErrorHandlerAnswersFail) {
  pc::InstallDos();  // the default handlers again
  pc::Regs r;
  r.ax = 0x0800;
  pc::CallInterrupt(0x24, r);
  EXPECT_EQ(r.al(), 3);
}

}  // namespace
}  // namespace dostest
