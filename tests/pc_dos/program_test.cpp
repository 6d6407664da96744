// The program as LoadProgram lays it out: the control block chain, the
// environment block, the PSP and its command tail; and the memory, PSP,
// version, vector and clock services around it.
#include "pc/dos/program.h"

#include "pc/core/interrupts.h"
#include "tests/pc_dos/dos_fixture.h"

namespace dostest {
namespace {

struct Block {
  uint16_t mcb;
  char type;
  uint16_t owner;
  uint16_t size;
  std::string name;
};

// Walks the chain from the first block that the list of lists names.
std::vector<Block> WalkChain() {
  pc::Regs r = Dos(0x5200);
  uint16_t mcb = pc::PeekWord(r.es, uint16_t(r.bx - 2));
  std::vector<Block> blocks;
  for (int guard = 0; guard < 100; ++guard) {
    Block b;
    b.mcb = mcb;
    b.type = char(pc::PeekByte(mcb, 0));
    b.owner = pc::PeekWord(mcb, 1);
    b.size = pc::PeekWord(mcb, 3);
    for (uint16_t i = 8; i < 16 && pc::PeekByte(mcb, i); ++i) b.name += char(pc::PeekByte(mcb, i));
    blocks.push_back(b);
    if (b.type != 'M') break;
    mcb = uint16_t(mcb + b.size + 1);
  }
  return blocks;
}

// The environment's strings, and the program name after them.
std::vector<std::string> EnvironmentStrings(uint16_t segment, std::string* program) {
  std::vector<std::string> strings;
  uint16_t at = 0;
  while (pc::PeekByte(segment, at) != 0) {
    strings.push_back(GetString(segment, at));
    at = uint16_t(at + strings.back().size() + 1);
  }
  EXPECT_EQ(pc::PeekWord(segment, uint16_t(at + 1)), 1);
  *program = GetString(segment, uint16_t(at + 3));
  return strings;
}

std::string CommandTail(uint16_t psp) {
  uint8_t length = pc::PeekByte(psp, 0x80);
  std::string tail(length, '\0');
  pc::CopyFromMemory(psp, 0x81, tail.data(), length);
  EXPECT_EQ(pc::PeekByte(psp, uint16_t(0x81 + length)), 0x0D);
  return tail;
}

// Files are not the point here: D: is a drive in memory.
using ProgramTest = MemoryDosTest;

TEST_F(ProgramTest, ChainRunsFromTheFirstBlockToAZAtTopOfMemory) {
  pc::LoadProgram({"D:\\DOORS\\GLYPHRAC.EXE", "/N1"}, {"PATH=C:\\DOS;C:\\BBS", "PROMPT=$P$G"});
  std::vector<Block> blocks = WalkChain();
  ASSERT_EQ(blocks.size(), 2u);
  uint16_t psp = pc::CurrentPsp();
  uint16_t env = pc::PeekWord(psp, 0x2C);
  EXPECT_EQ(blocks[0].type, 'M');
  EXPECT_EQ(blocks[0].mcb + 1, env);
  EXPECT_EQ(blocks[0].owner, psp);
  EXPECT_EQ(blocks[0].name, "GLYPHRAC");
  EXPECT_EQ(blocks[1].type, 'Z');
  EXPECT_EQ(blocks[1].mcb + 1, psp);
  EXPECT_EQ(blocks[1].owner, psp);
  EXPECT_EQ(blocks[1].name, "GLYPHRAC");
  EXPECT_EQ(blocks[1].mcb + 1 + blocks[1].size, 0xA000);
  EXPECT_EQ(pc::PeekWord(psp, 0x02), 0xA000);
}

TEST_F(ProgramTest, PspFields) {
  pc::LoadProgram({"D:\\GLYPHRAC.EXE"}, {});
  uint16_t psp = pc::CurrentPsp();
  EXPECT_EQ(pc::PeekWord(psp, 0x00), 0x20CD);  // INT 20h
  EXPECT_EQ(pc::PeekWord(psp, 0x32), 20);
  EXPECT_EQ(pc::PeekFarPtr(psp, 0x34), (pc::FarPtr{psp, 0x18}));
  EXPECT_EQ(pc::PeekByte(psp, 0x18), pc::PeekByte(psp, 0x19));
  EXPECT_EQ(pc::PeekByte(psp, 0x18), pc::PeekByte(psp, 0x1A));
  EXPECT_NE(pc::PeekByte(psp, 0x18), 0xFF);
  for (uint16_t h = 3; h < 20; ++h) EXPECT_EQ(pc::PeekByte(psp, uint16_t(0x18 + h)), 0xFF) << h;
  EXPECT_EQ(pc::PeekFarPtr(psp, 0x12), pc::GetVector(0x24));
  EXPECT_EQ(Dos(0x6200).bx, psp);
  EXPECT_EQ(Dos(0x5100).bx, psp);
}

TEST_F(ProgramTest, EnvironmentBlockHoldsTheStringsComspecAndTheProgramPath) {
  struct Case {
    std::vector<std::string> given;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {{}, {"COMSPEC=Z:\\COMMAND.COM"}},
      {{"PATH=C:\\DOS", "PCEXPRESS=C:\\PCE"},
       {"COMSPEC=Z:\\COMMAND.COM", "PATH=C:\\DOS", "PCEXPRESS=C:\\PCE"}},
      {{"COMSPEC=C:\\OTHER.COM", "", "TMP=C:\\TMP"}, {"COMSPEC=C:\\OTHER.COM", "TMP=C:\\TMP"}},
  };
  for (const Case& c : cases) {
    pc::LoadProgram({"d:/doors/glyph.exe"}, c.given);
    std::string program;
    uint16_t env = pc::PeekWord(pc::CurrentPsp(), 0x2C);
    EXPECT_EQ(EnvironmentStrings(env, &program), c.expected);
    EXPECT_EQ(program, "D:\\DOORS\\GLYPH.EXE");
  }
}

TEST_F(ProgramTest, CommandTailIsTheArgumentsWithALeadingBlank) {
  struct Case {
    std::vector<std::string> args;
    std::string tail;
  };
  const Case cases[] = {
      {{"GLYPH.EXE"}, ""},
      {{"GLYPH.EXE", "/N1"}, " /N1"},
      {{"GLYPH.EXE", "-N2", "/L", "C:\\PCE"}, " -N2 /L C:\\PCE"},
      {{"GLYPH.EXE", std::string(125, 'x')}, " " + std::string(125, 'x')},  // 126: the most
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(pc::LoadProgram(c.args, {}));
    EXPECT_EQ(CommandTail(pc::CurrentPsp()), c.tail);
  }
  // One character more is never cut: the load is refused and the program
  // loaded before stays as it was.
  uint16_t before = pc::CurrentPsp();
  EXPECT_EQ(pc::CommandTailChars({"GLYPH.EXE", std::string(126, 'x')}), 127u);
  EXPECT_FALSE(pc::LoadProgram({"GLYPH.EXE", std::string(126, 'x')}, {}));
  EXPECT_FALSE(pc::LoadProgram({"GLYPH.EXE", std::string(100, 'x'), std::string(30, 'y')}, {}));
  EXPECT_EQ(pc::CurrentPsp(), before);
  EXPECT_EQ(CommandTail(before), " " + std::string(125, 'x'));
  pc::LoadProgram({"GLYPH.EXE", "/N1", "TWO.TXT"}, {});
  uint16_t psp = pc::CurrentPsp();
  std::string fcb2(11, ' ');
  pc::CopyFromMemory(psp, 0x6D, fcb2.data(), 11);
  EXPECT_EQ(fcb2, "TWO     TXT");
}

TEST_F(ProgramTest, AllocateFreeAndResizeOnTheChain) {
  uint16_t psp = pc::CurrentPsp();
  // The program owns all memory, as DOS gives it; nothing is free.
  pc::Regs r = Dos(0x4800, 0xFFFF);
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax, 8);
  EXPECT_EQ(r.bx, 0);

  r.ax = 0x4A00;
  r.es = psp;
  r.bx = 0x1000;
  pc::MsDos(r);
  ASSERT_FALSE(r.carry());
  uint16_t freeAfter = uint16_t(0xA000 - (psp + 0x1000) - 1);
  r = Dos(0x4800, 0xFFFF);
  EXPECT_EQ(r.bx, freeAfter);

  r = Dos(0x4800, 0x100);
  ASSERT_FALSE(r.carry());
  uint16_t block = r.ax;
  EXPECT_EQ(block, psp + 0x1000 + 1);
  EXPECT_EQ(pc::PeekWord(uint16_t(block - 1), 1), psp);
  std::vector<Block> chain = WalkChain();
  ASSERT_EQ(chain.size(), 4u);
  EXPECT_EQ(chain.back().type, 'Z');
  EXPECT_EQ(chain.back().owner, 0);

  // Growing the program's block runs into the allocated one.
  r.ax = 0x4A00;
  r.es = psp;
  r.bx = 0x2000;
  pc::MsDos(r);
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax, 8);
  EXPECT_EQ(r.bx, 0x1000);

  r.ax = 0x4900;
  r.es = block;
  pc::MsDos(r);
  ASSERT_FALSE(r.carry());
  r.ax = 0x4900;
  r.es = uint16_t(block + 1);  // no block starts there
  pc::MsDos(r);
  EXPECT_EQ(r.ax, 9);

  // Once freed, the whole rest can be had again, the free blocks joined.
  r = Dos(0x4800, freeAfter);
  EXPECT_FALSE(r.carry());
  EXPECT_EQ(WalkChain().size(), 3u);
}

TEST_F(ProgramTest, AChildPlacedInFreeMemoryInheritsTheParentsHandles) {
  uint16_t parent = pc::CurrentPsp();
  drive->PutFile("KEPT", "abc");
  int kept = Open("KEPT", 0x40);
  int private_ = Open("KEPT", 0xC0);  // not inherited
  ASSERT_EQ(kept, 3);
  ASSERT_EQ(private_, 4);
  EXPECT_EQ(pc::PlaceProgram({"C:\\COMMAND.COM"}, {}, parent).error, 8);  // no free memory

  pc::Regs r;
  r.ax = 0x4A00;
  r.es = parent;
  r.bx = 0x800;
  pc::MsDos(r);
  pc::PlacedProgram child = pc::PlaceProgram({"C:\\COMMAND.COM", "/C", "DIR"}, {}, parent);
  ASSERT_EQ(child.error, 0);
  EXPECT_EQ(pc::PeekWord(child.psp, 0x16), parent);
  EXPECT_EQ(pc::PeekWord(uint16_t(child.psp - 1), 1), child.psp);
  EXPECT_EQ(CommandTail(child.psp), " /C DIR");
  EXPECT_EQ(pc::PeekByte(child.psp, 0x18 + 1), pc::PeekByte(parent, 0x18 + 1));
  EXPECT_EQ(pc::PeekByte(child.psp, 0x18 + 3), pc::PeekByte(parent, 0x18 + 3));
  EXPECT_EQ(pc::PeekByte(child.psp, 0x18 + 4), 0xFF);
  EXPECT_EQ(pc::CurrentPsp(), parent);

  // The file stays open for the child after the parent closes its handle.
  Close(kept);
  r.ax = 0x5000;
  r.bx = child.psp;
  pc::MsDos(r);
  EXPECT_EQ(Read(3, 5), "abc");
  EXPECT_EQ(Read(4, 5), "!6");
}

TEST_F(ProgramTest, VersionAndVectors) {
  pc::Regs r = Dos(0x3000);
  EXPECT_EQ(r.al(), 6);
  EXPECT_EQ(r.ah(), 22);

  EXPECT_EQ(Dos(0x3306).bx, 0x1606);  // the true version, minor in BH
  EXPECT_EQ(Dos(0x3305).dl(), 3);     // booted from C:
  EXPECT_EQ(Dos(0x3300).dl(), 0);
  Dos(0x3301, 0, 0, 1);
  EXPECT_EQ(Dos(0x3300).dl(), 1);

  r.ax = 0x2567;
  r.ds = 0x1234;
  r.dx = 0x5678;
  pc::MsDos(r);
  EXPECT_EQ(pc::GetVector(0x67), (pc::FarPtr{0x1234, 0x5678}));
  r = Dos(0x3567);
  EXPECT_EQ(r.es, 0x1234);
  EXPECT_EQ(r.bx, 0x5678);
}

class OldDosTest : public MemoryDosTest {
  void Configure(pc::MachineConfig& config) override {
    config.dosMajor = 3;
    config.dosMinor = 30;
  }
};

TEST_F(OldDosTest, BlocksHaveNoNamesBeforeDos4) {
  EXPECT_EQ(Dos(0x3000).ax, 0x1E03);
  for (const Block& b : WalkChain()) EXPECT_EQ(b.name, "");
}

TEST_F(ProgramTest, DateAndTimeComeFromTheMachineClock) {
  pc::Regs r = Dos(0x2A00);
  EXPECT_EQ(r.cx, 2026);
  EXPECT_EQ(r.dh(), 12);
  EXPECT_EQ(r.dl(), 22);
  EXPECT_EQ(r.al(), 2);  // a Tuesday
  r = Dos(0x2C00);
  EXPECT_EQ(r.ch(), 12);
  EXPECT_EQ(r.cl(), 0);
  pc::AdvanceClockNs(61 * pc::kNsPerSecond + 250'000'000);
  r = Dos(0x2C00);
  EXPECT_EQ(r.cl(), 1);
  EXPECT_EQ(r.dh(), 1);
  EXPECT_EQ(r.dl(), 25);
}

TEST_F(ProgramTest, SetDateAndTimeMoveTheDosClockOnly) {
  pc::Regs r = Dos(0x2B00, 0, 2027, (1 << 8) | 31);
  EXPECT_EQ(r.al(), 0);
  r = Dos(0x2D00, 0, (23 << 8) | 59, (58 << 8));
  EXPECT_EQ(r.al(), 0);
  r = Dos(0x2A00);
  EXPECT_EQ(r.cx, 2027);
  EXPECT_EQ(r.dh(), 1);
  EXPECT_EQ(r.dl(), 31);
  pc::AdvanceClockNs(3 * pc::kNsPerSecond);
  r = Dos(0x2A00);
  EXPECT_EQ(r.dh(), 2);  // midnight passed
  EXPECT_EQ(r.dl(), 1);
  EXPECT_EQ(Dos(0x2C00).dh(), 1);

  EXPECT_EQ(Dos(0x2B00, 0, 2027, (2 << 8) | 29).al(), 0xFF);
  EXPECT_EQ(Dos(0x2D00, 0, (24 << 8), 0).al(), 0xFF);
  EXPECT_EQ(Dos(0x2A00).dl(), 1);
}

TEST_F(ProgramTest, ParseNameIntoFcb) {
  struct Case {
    std::string text;
    uint8_t flags;
    uint8_t result;
    uint8_t drive;
    std::string fields;
    size_t used;
  };
  const Case cases[] = {
      {"GLYPH.EXE", 0, 0, 0, "GLYPH   EXE", 9},
      {"  ;d:wall*.?", 1, 1, 4, "WALL?????  ", 12},
      {"q:x", 0, 0xFF, 17, "X          ", 3},
      {"toolongname.text rest", 0, 0, 0, "TOOLONGNTEX", 16},
  };
  for (const Case& c : cases) {
    PutString(kNameOffset, c.text);
    pc::Regs r;
    r.ax = uint16_t(0x2900 | c.flags);
    r.ds = r.es = kScratchSegment;
    r.si = kNameOffset;
    r.di = kBufferOffset;
    pc::MsDos(r);
    std::string fields(11, '\0');
    pc::CopyFromMemory(kScratchSegment, kBufferOffset + 1, fields.data(), 11);
    EXPECT_EQ(r.al(), c.result) << c.text;
    EXPECT_EQ(pc::PeekByte(kScratchSegment, kBufferOffset), c.drive) << c.text;
    EXPECT_EQ(fields, c.fields) << c.text;
    EXPECT_EQ(r.si, kNameOffset + c.used) << c.text;
  }
}

// Bits 1-3 of AL keep what the control block held for a part the text
// does not give: the drive (02h), the name (04h), the extension (08h).
TEST_F(ProgramTest, ParseNameIntoFcbKeepsPartsTheOptionsAskFor) {
  struct Case {
    std::string text;
    uint8_t flags;
    uint8_t drive;
    std::string fields;
  };
  const Case cases[] = {
      {"NEW", 0x00, 0, "NEW        "},  {"NEW", 0x0A, 3, "NEW     OLD"},
      {".TXT", 0x04, 0, "OLDNAME TXT"}, {".TXT", 0x00, 0, "        TXT"},
      {"C:", 0x0E, 3, "OLDNAME OLD"},   {"", 0x0E, 3, "OLDNAME OLD"},
      {"D:X", 0x0E, 4, "X       OLD"},
  };
  for (const Case& c : cases) {
    pc::PokeByte(kScratchSegment, kBufferOffset, 3);
    pc::CopyToMemory(kScratchSegment, kBufferOffset + 1, "OLDNAME OLD", 11);
    PutString(kNameOffset, c.text);
    pc::Regs r;
    r.ax = uint16_t(0x2900 | c.flags);
    r.ds = r.es = kScratchSegment;
    r.si = kNameOffset;
    r.di = kBufferOffset;
    pc::MsDos(r);
    std::string fields(11, '\0');
    pc::CopyFromMemory(kScratchSegment, kBufferOffset + 1, fields.data(), 11);
    EXPECT_EQ(r.al(), 0) << c.text;
    EXPECT_EQ(pc::PeekByte(kScratchSegment, kBufferOffset), c.drive) << c.text;
    EXPECT_EQ(fields, c.fields) << c.text;
  }
}

}  // namespace
}  // namespace dostest
