// Load and execute (int 21h AX=4B00h) of the machine's native programs: the
// child's PSP, environment, tail, control blocks and handles as the report
// program sees them; what DOS puts back when it ends; nested execs; the
// errors.
#include <functional>
#include <map>
#include <stdexcept>

#include "pc/core/interrupts.h"
#include "pc/dos/native_program.h"
#include "pc/xmem/expanded_memory.h"
#include "pc/xmem/extended_memory.h"
#include "tests/pc_dos/dos_fixture.h"
#include "tests/support/dos_programs/dos_programs.h"

namespace dostest {
namespace {

constexpr uint16_t kParentParagraphs = 0x6200;  // the scratch segment stays inside
constexpr uint16_t kParamBlockOffset = 0x0400;
constexpr uint16_t kTailOffset = 0x0500;
constexpr uint16_t kFcb1Offset = 0x0600;
constexpr uint16_t kFcb2Offset = 0x0620;
constexpr uint16_t kEnvOffset = 0x0800;  // paragraph 80h of the scratch segment

struct Block {
  char type;
  uint16_t owner;
  uint16_t size;
  bool operator==(const Block&) const = default;
};

std::vector<Block> Chain() {
  pc::Regs r = Dos(0x5200);
  uint16_t mcb = pc::PeekWord(r.es, uint16_t(r.bx - 2));
  std::vector<Block> blocks;
  for (int guard = 0; guard < 1000; ++guard) {
    Block b{char(pc::PeekByte(mcb, 0)), pc::PeekWord(mcb, 1), pc::PeekWord(mcb, 3)};
    blocks.push_back(b);
    if (b.type != 'M') break;
    mcb = uint16_t(mcb + b.size + 1);
  }
  return blocks;
}

std::map<std::string, std::vector<std::string>> ParseReport(const std::string& text) {
  std::map<std::string, std::vector<std::string>> fields;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    size_t eq = line.find('=');
    fields[line.substr(0, eq)].push_back(eq == std::string::npos ? "" : line.substr(eq + 1));
    at = end + 2;
  }
  return fields;
}

class ExecTest : public MemoryDosTest {
 protected:
  void SetUp() override {
    MemoryDosTest::SetUp();
    testprograms::ServeTestPrograms();
    parent = pc::CurrentPsp();
    pc::Regs r;
    r.ax = 0x4A00;
    r.es = parent;
    r.bx = kParentParagraphs;
    pc::MsDos(r);
    ASSERT_FALSE(r.carry());
  }

  // An environment block in the parent's memory from these strings.
  uint16_t PutEnvironment(const std::vector<std::string>& strings) {
    uint16_t at = kEnvOffset;
    for (const std::string& s : strings) {
      PutString(at, s);
      at = uint16_t(at + s.size() + 1);
    }
    pc::PokeByte(kScratchSegment, at, 0);
    return uint16_t(kScratchSegment + kEnvOffset / 16);
  }

  // 4B00h of name with the parameter block: environment segment, the tail
  // (length and CR added) and the two control blocks parsed from fcbText
  // with 29h, the second where the first stopped, as a command interpreter
  // fills them.
  pc::Regs Exec(const std::string& name, const std::string& tail, uint16_t environment = 0,
                const std::string& fcbText = "") {
    pc::PokeByte(kScratchSegment, kTailOffset, uint8_t(tail.size()));
    pc::CopyToMemory(kScratchSegment, kTailOffset + 1, tail.data(), uint32_t(tail.size()));
    pc::PokeByte(kScratchSegment, uint16_t(kTailOffset + 1 + tail.size()), 0x0D);
    PutString(kSecondNameOffset, fcbText);
    pc::Regs p;
    p.ax = 0x2901;
    p.ds = p.es = kScratchSegment;
    p.si = kSecondNameOffset;
    p.di = kFcb1Offset;
    pc::MsDos(p);
    p.ax = 0x2901;
    p.di = kFcb2Offset;
    pc::MsDos(p);
    pc::PokeWord(kScratchSegment, kParamBlockOffset, environment);
    pc::PokeFarPtr(kScratchSegment, kParamBlockOffset + 2, {kScratchSegment, kTailOffset});
    pc::PokeFarPtr(kScratchSegment, kParamBlockOffset + 6, {kScratchSegment, kFcb1Offset});
    pc::PokeFarPtr(kScratchSegment, kParamBlockOffset + 10, {kScratchSegment, kFcb2Offset});
    PutString(kNameOffset, name);
    pc::Regs r;
    r.ax = 0x4B00;
    r.ds = r.es = kScratchSegment;
    r.dx = kNameOffset;
    r.bx = kParamBlockOffset;
    pc::MsDos(r);
    return r;
  }

  std::map<std::string, std::vector<std::string>> Report(const std::string& file) {
    std::optional<std::string> bytes = drive->FileBytes(file);
    return bytes ? ParseReport(*bytes) : std::map<std::string, std::vector<std::string>>{};
  }

  uint16_t parent = 0;
};

TEST_F(ExecTest, TheChildSeesTheParameterBlocksEnvironmentTailAndControlBlocks) {
  drive->PutFile("KEPT.TXT", "abc");
  ASSERT_EQ(Open("KEPT.TXT", 0x40), 3);  // inherited
  ASSERT_EQ(Open("KEPT.TXT", 0xC0), 4);  // opened no-inherit
  ASSERT_EQ(Open("KEPT.TXT", 0x40), 5);
  uint16_t env = PutEnvironment({"REPORT=D:\\OUT.TXT", "PROMPT=$P$G"});
  pc::Regs r = Exec("Z:\\REPORT.COM", " a:one.txt two.* /x", env, "a:one.txt two.* /x");
  ASSERT_FALSE(r.carry()) << r.ax;

  auto report = Report("OUT.TXT");
  EXPECT_EQ(report["TAIL"], std::vector<std::string>{" a:one.txt two.* /x"});
  EXPECT_EQ(report["FCB1"], std::vector<std::string>{"01 ONE     TXT"});
  EXPECT_EQ(report["FCB2"], std::vector<std::string>{"00 TWO     ???"});
  EXPECT_EQ(report["ENV"], (std::vector<std::string>{"REPORT=D:\\OUT.TXT", "PROMPT=$P$G"}));
  EXPECT_EQ(report["PROGRAM"], std::vector<std::string>{"Z:\\REPORT.COM"});
  char parentHex[8];
  snprintf(parentHex, sizeof parentHex, "%04X", parent);
  EXPECT_EQ(report["PARENT"], std::vector<std::string>{parentHex});
  EXPECT_EQ(report["HANDLES"], std::vector<std::string>{"0 1 2 3 5"});
  EXPECT_EQ(report["LARGEST"], std::vector<std::string>{"0"});  // the child has it all
  EXPECT_EQ(report["EMS"], std::vector<std::string>{"0"});
  EXPECT_EQ(report["XMS"], std::vector<std::string>{"0"});
  // The parent's handles still work.
  EXPECT_EQ(Read(3, 3), "abc");
  EXPECT_EQ(Read(4, 3), "abc");
}

// As a command interpreter redirects a child's output: the standard output
// kept by 45h, the file forced onto handle 1 by 46h, then put back.
TEST_F(ExecTest, TheChildWritesToARedirectedStandardOutput) {
  pc::Regs r = Dos(0x4500, 1);
  ASSERT_FALSE(r.carry());
  uint16_t kept = r.ax;
  int file = Create("D:\\OUT.TXT");
  ASSERT_GT(file, 0);
  ASSERT_FALSE(Dos(0x4600, uint16_t(file), 1).carry());
  Close(file);
  ASSERT_FALSE(Exec("Z:\\REPORT.COM", " /R", PutEnvironment({"NAME=VALUE"})).carry());
  ASSERT_FALSE(Dos(0x4600, kept, 1).carry());
  Close(kept);

  auto report = Report("OUT.TXT");
  EXPECT_EQ(report["TAIL"], std::vector<std::string>{" /R"});
  EXPECT_EQ(report["ENV"], std::vector<std::string>{"NAME=VALUE"});
  // The kept duplicate (3) is inherited too, as DOS hands it on.
  EXPECT_EQ(report["HANDLES"], std::vector<std::string>{"0 1 2 3"});
  // Handle 1 is the console again: the file no longer grows.
  std::string before = *drive->FileBytes("OUT.TXT");
  EXPECT_EQ(Write(1, "x"), 1);
  EXPECT_EQ(*drive->FileBytes("OUT.TXT"), before);
}

TEST_F(ExecTest, TheReportTellsFreeExpandedAndExtendedMemory) {
  pc::InstallExpandedMemory(1024);
  pc::InstallExtendedMemory(2048);
  ASSERT_FALSE(Exec("Z:\\REPORT.COM", "", PutEnvironment({"REPORT=D:\\MEM.TXT"})).carry());
  auto report = Report("MEM.TXT");
  EXPECT_EQ(report["EMS"], std::vector<std::string>{"1024"});
  EXPECT_EQ(report["XMS"], std::vector<std::string>{"2048"});
}

TEST_F(ExecTest, EnvironmentZeroGivesTheChildACopyOfTheParents) {
  uint16_t env = PutEnvironment({"REPORT=D:\\INHERIT.TXT", "PATH=Z:\\"});
  pc::PokeWord(parent, 0x2C, env);
  ASSERT_FALSE(Exec("Z:\\REPORT.COM", "", 0).carry());
  auto report = Report("INHERIT.TXT");
  EXPECT_EQ(report["ENV"], (std::vector<std::string>{"REPORT=D:\\INHERIT.TXT", "PATH=Z:\\"}));
  EXPECT_EQ(report["PROGRAM"], std::vector<std::string>{"Z:\\REPORT.COM"});
  EXPECT_EQ(report["TAIL"], std::vector<std::string>{""});
  EXPECT_EQ(report["FCB1"], std::vector<std::string>{"00            "});
  // The parent's block is as it was: no program name was written into it.
  EXPECT_EQ(GetString(kScratchSegment, kEnvOffset), "REPORT=D:\\INHERIT.TXT");
  EXPECT_EQ(pc::PeekWord(parent, 0x2C), env);
}

TEST_F(ExecTest, ACopyOnAnotherDriveRunsAndOtherFilesAreNoProgram) {
  drive->PutFile("RUNME.COM", pc::NativeProgramImage("REPORT.COM"));
  drive->PutFile("REAL.COM", std::string("\xB4\x4C\xCD\x21", 4));
  drive->PutFile("EXE.EXE", "MZ" + std::string(100, '\0'));
  drive->PutFile("UNKNOWN.COM", pc::NativeProgramImage("NOSUCH.COM"));
  drive->PutFolder("SUB");
  uint16_t env = PutEnvironment({"REPORT=D:\\COPY.TXT"});
  ASSERT_FALSE(Exec("d:runme.com", "", env).carry());
  EXPECT_EQ(Report("COPY.TXT")["PROGRAM"], std::vector<std::string>{"D:\\RUNME.COM"});

  std::vector<Block> before = Chain();
  struct Case {
    const char* name;
    uint16_t error;
  };
  const Case cases[] = {
      {"D:\\REAL.COM", 0x0B}, {"D:\\EXE.EXE", 0x0B},  {"D:\\UNKNOWN.COM", 0x0B},
      {"D:\\NONE.COM", 0x02}, {"Z:\\NONE.COM", 0x02}, {"D:\\NODIR\\X.COM", 0x03},
      {"D:\\SUB", 0x02},
  };
  for (const Case& c : cases) {
    pc::Regs r = Exec(c.name, "", env);
    EXPECT_TRUE(r.carry()) << c.name;
    EXPECT_EQ(r.ax, c.error) << c.name;
    EXPECT_EQ(Chain(), before) << c.name;  // nothing allocated
  }
  pc::Regs r = Exec("Z:\\REPORT.COM", "", env);
  r.ax = 0x4B01;  // load without executing is not served
  PutString(kNameOffset, "Z:\\REPORT.COM");
  pc::MsDos(r);
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax, 1);
}

TEST_F(ExecTest, NotEnoughMemory) {
  // The whole rest taken: no block for the environment.
  uint16_t largest = Dos(0x4800, 0xFFFF).bx;
  uint16_t taken = Dos(0x4800, largest).ax;
  std::vector<Block> before = Chain();
  pc::Regs r = Exec("Z:\\REPORT.COM", "", PutEnvironment({"A=B"}));
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax, 8);
  EXPECT_EQ(Chain(), before);
  // Room for the environment but not for the PSP, image and stack: still 8,
  // and the environment's block is given back.
  pc::Regs shrink;
  shrink.ax = 0x4A00;
  shrink.es = taken;
  shrink.bx = uint16_t(largest - 0x18);
  pc::MsDos(shrink);
  ASSERT_FALSE(shrink.carry());
  before = Chain();
  r = Exec("Z:\\REPORT.COM", "", PutEnvironment({"A=B"}));
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax, 8);
  EXPECT_EQ(Chain(), before);
}

// What a child saw and did, for the checks after it ended.
struct ChildSeen {
  uint16_t psp = 0;
  pc::FarPtr pspTerminate, pspBreak, pspCritical;
  uint16_t currentPsp = 0;
  pc::FarPtr dta;
};
ChildSeen g_seen;
uint8_t g_exitCode = 0;
std::function<void(uint16_t)> g_action;

uint8_t ProbeProgram(uint16_t psp) {
  g_seen.psp = psp;
  g_seen.pspTerminate = pc::PeekFarPtr(psp, 0x0A);
  g_seen.pspBreak = pc::PeekFarPtr(psp, 0x0E);
  g_seen.pspCritical = pc::PeekFarPtr(psp, 0x12);
  g_seen.currentPsp = Dos(0x6200).bx;
  pc::Regs r = Dos(0x2F00);
  g_seen.dta = {r.es, r.bx};
  if (g_action) g_action(psp);
  return g_exitCode;
}

class ExecEndTest : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    pc::ServeNativeProgram("PROBE.COM", ProbeProgram);
    g_seen = {};
    g_exitCode = 0;
    g_action = nullptr;
  }
  void TearDown() override { g_action = nullptr; }
};

TEST_F(ExecEndTest, TheChildRunsAsCurrentAndTheParentComesBackWithVectorsAndDta) {
  pc::FarPtr terminate = pc::GetVector(0x22), ctrlBreak = pc::GetVector(0x23),
             critical = pc::GetVector(0x24);
  Dos(0x1A00, 0, 0, 0x3000);  // the parent's DTA
  g_action = [](uint16_t) {
    for (uint8_t v : {0x22, 0x23, 0x24}) {
      pc::Regs r;
      r.ax = uint16_t(0x2500 | v);
      r.ds = 0x1234;
      r.dx = v;
      pc::MsDos(r);
    }
  };
  ASSERT_FALSE(Exec("Z:\\PROBE.COM", "").carry());
  EXPECT_EQ(g_seen.currentPsp, g_seen.psp);
  EXPECT_NE(g_seen.psp, parent);
  EXPECT_EQ(g_seen.dta.segment, g_seen.psp);
  EXPECT_EQ(g_seen.dta.offset, 0x80);
  EXPECT_EQ(g_seen.pspTerminate, terminate);
  EXPECT_EQ(g_seen.pspBreak, ctrlBreak);
  EXPECT_EQ(g_seen.pspCritical, critical);

  EXPECT_EQ(pc::GetVector(0x22), terminate);
  EXPECT_EQ(pc::GetVector(0x23), ctrlBreak);
  EXPECT_EQ(pc::GetVector(0x24), critical);
  EXPECT_EQ(Dos(0x6200).bx, parent);
  pc::Regs r = Dos(0x2F00);
  EXPECT_EQ(r.es, kScratchSegment);
  EXPECT_EQ(r.bx, 0x3000);
}

TEST_F(ExecEndTest, ReturnCodeForTheParentByHowTheChildEnded) {
  struct Case {
    const char* how;
    std::function<void(uint16_t)> action;
    uint8_t returned;
    uint16_t code;  // 4Dh's AX: termination type, exit code
  };
  const Case cases[] = {
      {"returns 7", nullptr, 7, 0x0007},
      {"4Ch with 2Ah", [](uint16_t) { Dos(0x4C2A); }, 0, 0x002A},
      {"int 20h",
       [](uint16_t) {
         pc::Regs r;
         pc::CallInterrupt(0x20, r);
       },
       9, 0x0000},
      {"Ctrl-Break through int 23h",
       [](uint16_t) {
         pc::Regs r;
         pc::CallInterrupt(0x23, r);
       },
       9, 0x0100},
  };
  for (const Case& c : cases) {
    g_action = c.action;
    g_exitCode = c.returned;
    pc::Regs r = Exec("Z:\\PROBE.COM", "");
    EXPECT_FALSE(r.carry()) << c.how;
    EXPECT_EQ(Dos(0x4D00).ax, c.code) << c.how;
    EXPECT_EQ(Dos(0x4D00).ax, 0) << c.how;  // handed out once
    EXPECT_EQ(Dos(0x6200).bx, parent) << c.how;
  }
}

TEST_F(ExecEndTest, WhatTheChildLeavesBehindIsFreedAndClosed) {
  drive->PutFile("LEFT.TXT", "x");
  std::vector<Block> before = Chain();
  uint16_t largestBefore = Dos(0x4800, 0xFFFF).bx;
  g_action = [](uint16_t psp) {
    pc::Regs r;
    r.ax = 0x4A00;
    r.es = psp;
    r.bx = 0x40;
    pc::MsDos(r);
    Dos(0x4800, 0x100);  // two blocks of its own, never freed
    Dos(0x4800, 0x10);
    PutString(kNameOffset, "D:\\LEFT.TXT");
    Dos(0x3D02, 0, 0, kNameOffset);  // never closed
  };
  // The child shrinks its block and takes two more from what it gave up.
  ASSERT_FALSE(Exec("Z:\\PROBE.COM", "").carry());
  for (const Block& b : Chain()) {
    EXPECT_TRUE(b.owner == 0 || b.owner == 8 || b.owner == parent) << b.owner;
  }
  EXPECT_EQ(Dos(0x4800, 0xFFFF).bx, largestBefore);
  EXPECT_EQ(Chain(), before);  // the allocation above joined the free blocks again
  EXPECT_FALSE(DosWithName(0x4100, "D:\\LEFT.TXT").carry());  // no open holds it
}

TEST_F(ExecEndTest, TheFillProgramOverwritesFreeMemoryAndLeavesTheParentsAlone) {
  for (uint16_t i = 0; i < 0x100; ++i)
    pc::PokeByte(kScratchSegment, uint16_t(0x2000 + i), uint8_t(i));
  std::vector<Block> before = Chain();
  ASSERT_FALSE(Exec("Z:\\FILLMEM.COM", "").carry());
  for (uint16_t i = 0; i < 0x100; ++i) {
    ASSERT_EQ(pc::PeekByte(kScratchSegment, uint16_t(0x2000 + i)), uint8_t(i));
  }
  // The free memory behind the parent's block holds the fill.
  uint16_t top = uint16_t(parent + kParentParagraphs + 0x40);
  EXPECT_EQ(pc::PeekByte(top, 0), testprograms::kFillByte);
  EXPECT_EQ(pc::PeekByte(0x9F00, 0xFF), testprograms::kFillByte);
  Dos(0x4800, 0xFFFF);
  EXPECT_EQ(Chain(), before);
}

// Something that is not the child's end (the whole program stopping)
// unwinds through the exec, which first gives the parent its state back.
TEST_F(ExecEndTest, AnUnwindingThroughTheChildLeavesTheParentAsItWas) {
  std::vector<Block> before = Chain();
  pc::FarPtr ctrlBreak = pc::GetVector(0x23);
  g_action = [](uint16_t) {
    pc::Regs r;
    r.ax = 0x2523;
    r.ds = 0x1234;
    pc::MsDos(r);
    throw std::runtime_error("stop");
  };
  EXPECT_THROW(Exec("Z:\\PROBE.COM", ""), std::runtime_error);
  EXPECT_EQ(Dos(0x6200).bx, parent);
  EXPECT_EQ(pc::GetVector(0x23), ctrlBreak);
  Dos(0x4800, 0xFFFF);
  EXPECT_EQ(Chain(), before);
}

TEST_F(ExecEndTest, ANativeProgramExecutesAnother) {
  uint16_t env = PutEnvironment({"REPORT=D:\\NESTED.TXT"});
  std::vector<Block> before = Chain();
  g_exitCode = 0;
  g_action = [](uint16_t psp) {
    // From its own segment, as a DOS program would: the name, a parameter
    // block (environment inherited, no tail, no control blocks).
    std::string name = "Z:\\REPORT.COM";
    pc::CopyToMemory(psp, 0x200, name.data(), uint32_t(name.size()));
    pc::PokeByte(psp, uint16_t(0x200 + name.size()), 0);
    for (uint16_t i = 0; i < 14; ++i) pc::PokeByte(psp, uint16_t(0x180 + i), 0);
    // Its own block is shrunk, as a program must before it executes one.
    pc::Regs r;
    r.ax = 0x4A00;
    r.es = psp;
    r.bx = 0x40;
    pc::MsDos(r);
    r = pc::Regs{};
    r.ax = 0x4B00;
    r.ds = r.es = psp;
    r.dx = 0x200;
    r.bx = 0x180;
    pc::MsDos(r);
    g_exitCode = r.carry() ? uint8_t(0x80 | r.ax) : uint8_t(0x40 | Dos(0x4D00).al());
  };
  ASSERT_FALSE(Exec("Z:\\PROBE.COM", "", env).carry());
  EXPECT_EQ(Dos(0x4D00).ax, 0x40);
  auto report = Report("NESTED.TXT");
  char probeHex[8];
  snprintf(probeHex, sizeof probeHex, "%04X", g_seen.psp);
  EXPECT_EQ(report["PARENT"], std::vector<std::string>{probeHex});
  EXPECT_EQ(report["ENV"], std::vector<std::string>{"REPORT=D:\\NESTED.TXT"});
  EXPECT_EQ(report["PROGRAM"], std::vector<std::string>{"Z:\\REPORT.COM"});
  EXPECT_EQ(Dos(0x6200).bx, parent);
  Dos(0x4800, 0xFFFF);
  EXPECT_EQ(Chain(), before);
}

TEST_F(ExecTest, ServedProgramsAreListedOnZ) {
  Dos(0x1A00, 0, 0, 0x3000);
  std::vector<std::string> found;
  for (pc::Regs r = DosWithName(0x4E00, "Z:\\*.*", 0x16); !r.carry(); r = Dos(0x4F00)) {
    found.push_back(GetString(kScratchSegment, 0x3000 + 0x1E));
  }
  EXPECT_EQ(found, (std::vector<std::string>{"FILLMEM.COM", "REPORT.COM"}));
  int h = Open("Z:\\REPORT.COM", 0);
  ASSERT_GT(h, 0);
  EXPECT_EQ(Read(h, 200), pc::NativeProgramImage("REPORT.COM"));
}

}  // namespace
}  // namespace dostest
