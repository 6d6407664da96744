// What SwapExec does around the child: the vectors the run time took over
// at start-up exchanged for the system's while the child runs and back
// afterwards, and a swapHook's look at the run before anything starts.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "base/heap.h"
#include "pc/boot.h"
#include "pc/core/interrupts.h"
#include "pc/crt/console.h"
#include "pc/crt/console_break.h"
#include "pc/dos/dos.h"
#include "pc/dos/memory_drive.h"
#include "pc/dos/native_program.h"
#include "pc/runtime/program.h"
#include "pc/runtime/startup_vectors.h"
#include "shell/comspec.h"
#include "shell/env_table.h"
#include "shell/program_search.h"
#include "shell/swap_exec.h"
#include "tests/support/dos_programs/dos_programs.h"

namespace {

// The vectors the run time takes over, as its start-up names them.
const std::vector<uint8_t> kTakenOver = {0x00, 0x02, 0x1B, 0x21, 0x23, 0x24, 0x34, 0x35, 0x36, 0x37,
                                         0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x75};
// Some that it does not: the timer tick, fast console output, a user vector.
const std::vector<uint8_t> kLeftAlone = {0x1C, 0x29, 0x60};

constexpr uint16_t kDoorParagraphs = 0x2000;
constexpr uint8_t kDriveD = 3;

std::string Hex(unsigned value, int digits) {
  char text[8];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

std::string VectorText(pc::FarPtr v) { return Hex(v.segment, 4) + ":" + Hex(v.offset, 4); }

// The whole machine booted as the door finds it (BIOS, DOS, the memory
// drivers), D: in memory the current drive, the door loaded and holding
// only part of the memory.
class AroundTheChildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::MachineConfig config;
    config.clock.mode = pc::ClockMode::kManual;
    config.drives[kDriveD] = drive;
    config.expandedMemoryKb = 1024;
    config.extendedMemoryKb = 0;
    pc::BootMachine(config);
    ASSERT_TRUE(pc::LoadProgram({"D:\\GLYPHRAC.EXE"}, {}));
    pc::Regs r;
    r.set_ah(0x0E);
    r.set_dl(kDriveD);
    pc::MsDos(r);
    InitEnvTable();
    InitComspec();
    drive->PutFile("BIN/COMMAND.COM", "x");
    drive->PutFile("GO.BAT", "@ECHO hi\r\n");
    drive->PutFolder("TEMP");
    PutEnvVar("COMSPEC=D:\\BIN\\COMMAND.COM");
    PutEnvVar("TEMP=D:\\TEMP");
    PutEnvVar("REPORT=D:\\R.TXT");
    testprograms::ServeTestPrograms();
    // The door gives back most of its memory, as a program does at start.
    r = pc::Regs();
    r.set_ah(0x4A);
    r.es = pc::CurrentPsp();
    r.bx = kDoorParagraphs;
    pc::MsDos(r);
    ASSERT_FALSE(r.carry());
  }
  void TearDown() override {
    swapHook = nullptr;
    InitEnvTable();
    InitComspec();
  }

  std::map<uint8_t, pc::FarPtr> Vectors(const std::vector<uint8_t>& numbers) {
    std::map<uint8_t, pc::FarPtr> v;
    for (uint8_t n : numbers) v[n] = pc::GetVector(n);
    return v;
  }

  // The report's "VECTOR nn=SSSS:OOOO" lines.
  std::map<uint8_t, std::string> ReportedVectors() {
    std::string report = drive->FileBytes("R.TXT").value_or("");
    std::map<uint8_t, std::string> seen;
    for (size_t at = report.find("VECTOR "); at != std::string::npos;
         at = report.find("VECTOR ", at + 1)) {
      uint8_t n = uint8_t(std::stoul(report.substr(at + 7, 2), nullptr, 16));
      seen[n] = report.substr(at + 10, 9);
    }
    return seen;
  }

  void AskForVectors(const std::vector<uint8_t>& numbers) {
    std::string names;
    for (uint8_t n : numbers) names += (names.empty() ? "" : " ") + Hex(n, 2);
    PutEnvVar(PString("VECTORS=" + names));
  }

  // The control blocks of the chain, as 52h finds them.
  std::string Chain() {
    pc::Regs r;
    r.set_ah(0x52);
    pc::MsDos(r);
    uint16_t mcb = pc::PeekWord(r.es, uint16_t(r.bx - 2));
    std::string blocks;
    for (;;) {
      std::string header(16, '\0');
      pc::CopyFromMemory(mcb, 0, header.data(), 16);
      blocks += header;
      if (header[0] != 'M') return blocks;
      mcb = uint16_t(mcb + pc::PeekWord(mcb, 3) + 1);
    }
  }

  std::shared_ptr<pc::MemoryDrive> drive = std::make_shared<pc::MemoryDrive>();
};

// The run time's own handlers, one stub each; its DOS hook passes calls on.
std::map<uint8_t, pc::FarPtr> HookLikeTheRunTime(pc::FarPtr dos) {
  std::map<uint8_t, pc::FarPtr> hooks;
  for (uint8_t n : kTakenOver) {
    hooks[n] = n == 0x21 ? pc::AllocateNativeStub([dos](pc::Regs& r) { pc::CallFar(dos, r); })
                         : pc::AllocateNativeStub([](pc::Regs&) {});
    pc::SetVector(n, hooks[n]);
  }
  return hooks;
}

struct RunCase {
  const char* name;
  uint16_t flags;
  uint16_t neededParagraphs;
};

TEST_F(AroundTheChildTest, TheChildRunsWithTheSystemsVectorsAndTheRunTimesComeBack) {
  const RunCase cases[] = {
      {"swapped to a file", 0x0004, 0xFFFF},
      {"beside the door", 0x0004, 0x0100},
  };
  std::map<uint8_t, pc::FarPtr> system = Vectors(kTakenOver);
  pc::SaveStartupVectors();
  std::map<uint8_t, pc::FarPtr> runTime = HookLikeTheRunTime(pc::GetVector(0x21));
  std::map<uint8_t, pc::FarPtr> door;
  for (uint8_t n : kLeftAlone) {
    door[n] = pc::AllocateNativeStub([](pc::Regs&) {});
    pc::SetVector(n, door[n]);
  }
  std::vector<uint8_t> asked = kTakenOver;
  asked.insert(asked.end(), kLeftAlone.begin(), kLeftAlone.end());
  AskForVectors(asked);
  // Twice each: the exchange leaves the kept table ready for the next run.
  for (int round = 0; round < 2; ++round) {
    for (const RunCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " round " + std::to_string(round));
      drive->Delete({"R.TXT"});
      EXPECT_EQ(SwapExec("Z:\\REPORT.COM", "", c.flags, c.neededParagraphs, true), 0x0000);
      std::map<uint8_t, std::string> seen = ReportedVectors();
      ASSERT_EQ(seen.size(), asked.size()) << drive->FileBytes("R.TXT").value_or("");
      for (uint8_t n : kTakenOver) EXPECT_EQ(seen[n], VectorText(system[n])) << Hex(n, 2);
      for (uint8_t n : kLeftAlone) EXPECT_EQ(seen[n], VectorText(door[n])) << Hex(n, 2);
      EXPECT_TRUE(Vectors(kTakenOver) == runTime);
      EXPECT_TRUE(Vectors(kLeftAlone) == door);
    }
  }
  pc::ForgetStartupVectors();
}

// Nothing kept (no run time started the program): the child sees the
// vectors as they are.
TEST_F(AroundTheChildTest, WithoutAKeptTableNothingIsExchanged) {
  std::map<uint8_t, pc::FarPtr> hooks = HookLikeTheRunTime(pc::GetVector(0x21));
  AskForVectors(kTakenOver);
  EXPECT_EQ(SwapExec("Z:\\REPORT.COM", "", 0x0004, 0xFFFF, true), 0x0000);
  std::map<uint8_t, std::string> seen = ReportedVectors();
  for (uint8_t n : kTakenOver) EXPECT_EQ(seen[n], VectorText(hooks[n])) << Hex(n, 2);
  EXPECT_TRUE(Vectors(kTakenOver) == hooks);
}

// Ctrl-Break in the sysop's shell: the BIOS calls int 1Bh. With the run
// time's handler in place the door would take the break as its own when it
// comes back and end with 255.
uint8_t PressCtrlBreak(uint16_t) {
  pc::Regs r;
  pc::CallInterrupt(0x1B, r);
  return 0;
}

TEST_F(AroundTheChildTest, ACtrlBreakInTheChildDoesNotReachTheDoor) {
  pc::ServeNativeProgram("BREAK.COM", PressCtrlBreak);
  pc::SaveStartupVectors();
  pc::HookConsoleBreak();
  pc::consoleCheckBreak = false;
  EXPECT_EQ(SwapExec("Z:\\BREAK.COM", "", 0x0004, 0xFFFF, true), 0x0000);
  EXPECT_FALSE(pc::consoleCheckBreak);
  // The door's own handler is back: a break now is the door's.
  PressCtrlBreak(0);
  EXPECT_TRUE(pc::consoleCheckBreak);
  pc::consoleCheckBreak = false;
  pc::ForgetStartupVectors();
}

// The whole way: RunProgram keeps the vectors before its console hooks
// Ctrl-Break, and a program it runs swaps out with the system's 1Bh.
struct ThroughRunProgram {
  std::string reportedBreak;
  pc::FarPtr breakBefore{}, breakAfter{};
  uint16_t result = 0xEEEE;
} throughRunProgram;

void RunReportFromTheDoor() {
  throughRunProgram.breakBefore = pc::GetVector(0x1B);
  throughRunProgram.result = SwapExec("Z:\\REPORT.COM", "", 0x0004, 0xFFFF, true);
  throughRunProgram.breakAfter = pc::GetVector(0x1B);
}

TEST_F(AroundTheChildTest, RunProgramKeepsTheVectorsItFoundForTheChild) {
  AskForVectors({0x1B});
  pc::FarPtr system = pc::GetVector(0x1B);
  throughRunProgram = ThroughRunProgram{};
  pc::RunProgram(RunReportFromTheDoor);
  EXPECT_EQ(throughRunProgram.result, 0x0000);
  EXPECT_EQ(ReportedVectors()[0x1B], VectorText(system));
  // The console's handler, before the run and after it.
  EXPECT_FALSE(throughRunProgram.breakBefore == system);
  EXPECT_TRUE(throughRunProgram.breakAfter == throughRunProgram.breakBefore);
}

// What a hook was given.
struct HookCall {
  int16_t kind;
  int mode;
  std::string program;
  std::string args;
};
std::vector<HookCall> hookCalls;
uint16_t hookAnswer = 0;

uint16_t RecordingHook(int16_t kind, int mode, const PString& program, const std::string& args) {
  hookCalls.push_back(HookCall{kind, mode, program.str(), args});
  return hookAnswer;
}

struct HookCase {
  const char* name;
  const char* program;
  const char* args;
  uint16_t flags;
  uint16_t neededParagraphs;
  int16_t kind;
  int mode;
  const char* programSeen;
  const char* argsSeen;
};

class SwapHookTest : public AroundTheChildTest {
 protected:
  void SetUp() override {
    AroundTheChildTest::SetUp();
    hookCalls.clear();
    swapHook = RecordingHook;
  }
  uint16_t EmsFreePages() {
    pc::Regs r;
    r.set_ah(0x42);
    pc::CallInterrupt(0x67, r);
    return r.bx;
  }
};

TEST_F(SwapHookTest, ANonzeroAnswerIsTheResultAndNothingRunsOrStaysAllocated) {
  // Modes: the flags with 80h (DOS makes up the swap file's name), 0 beside
  // the door, -1 exec-and-end.
  const HookCase cases[] = {
      {"program, file", "Z:\\REPORT.COM", "ONE TWO", 0x0004, 0xFFFF, kProgramFile, 0x0084,
       "Z:\\REPORT.COM", "ONE TWO"},
      {"program, EMS", "REPORT", "> D:\\OUT.TXT", 0x0001, 0xFFFF, kProgramFile, 0x0001,
       "Z:\\REPORT.COM", ""},
      {"batch file", "D:\\GO.BAT", "A B", 0x0004, 0xFFFF, kBatchFile, 0x0084,
       "D:\\BIN\\COMMAND.COM", "/c D:\\GO.BAT A B"},
      {"interpreter", "", "/C DIR", 0x0007, 0xFFFF, kCommandInterpreter, 0x0087,
       "D:\\BIN\\COMMAND.COM", "/C DIR"},
      {"beside the door", "Z:\\REPORT.COM", "X", 0x0004, 0x0100, kProgramFile, 0, "Z:\\REPORT.COM",
       "X"},
      {"exec-and-end", "Z:\\REPORT.COM", "X", 0x0000, 0xFFFF, kProgramFile, -1, "Z:\\REPORT.COM",
       "X"},
  };
  PutEnvVar("PATH=Z:\\");
  hookAnswer = 0x1234;
  for (const HookCase& c : cases) {
    SCOPED_TRACE(c.name);
    hookCalls.clear();
    std::string chain = Chain();
    uint32_t heap = heapBytesInUse;
    uint16_t emsFree = EmsFreePages();
    EXPECT_EQ(SwapExec(PString(c.program), PString(c.args), c.flags, c.neededParagraphs, true),
              0x1234);
    ASSERT_EQ(hookCalls.size(), 1u);
    EXPECT_EQ(hookCalls[0].kind, c.kind);
    EXPECT_EQ(hookCalls[0].mode, c.mode);
    EXPECT_EQ(hookCalls[0].program, c.programSeen);
    EXPECT_EQ(hookCalls[0].args, c.argsSeen);
    EXPECT_FALSE(drive->FileBytes("R.TXT").has_value());  // the child never ran
    EXPECT_FALSE(drive->FileBytes("OUT.TXT").has_value());
    EXPECT_EQ(Chain(), chain);
    EXPECT_EQ(heapBytesInUse, heap);
    EXPECT_EQ(EmsFreePages(), emsFree);
    EXPECT_TRUE(drive->ListFolder({"TEMP"}).empty());
  }
}

TEST_F(SwapHookTest, AZeroAnswerLetsTheRunGoOn) {
  hookAnswer = 0;
  PutEnvVar("EXITCODE=9");
  EXPECT_EQ(SwapExec("Z:\\REPORT.COM", "ONE", 0x0004, 0xFFFF, true), 0x0009);
  ASSERT_EQ(hookCalls.size(), 1u);
  EXPECT_EQ(hookCalls[0].args, "ONE");
  EXPECT_NE(drive->FileBytes("R.TXT").value_or("").find("TAIL=ONE\r\n"), std::string::npos);
  EXPECT_TRUE(drive->ListFolder({"TEMP"}).empty());
}

// A run refused before the hook's turn never reaches it.
TEST_F(SwapHookTest, ARunRefusedEarlierIsNotShownToTheHook) {
  hookAnswer = 0x1234;
  EXPECT_EQ(SwapExec("Z:\\NOSUCH.COM", "", 0x0004, 0xFFFF, true), 0x200);
  EXPECT_EQ(SwapExec("Z:\\REPORT.COM", "> A > B", 0x0004, 0xFFFF, true), 0x600);
  EXPECT_TRUE(hookCalls.empty());
}

}  // namespace
