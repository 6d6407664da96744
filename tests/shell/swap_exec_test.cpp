// A swapping run end to end on the machine's DOS, with the exec answered by
// a scripted child in the test: what the child sees of the resident part,
// every free byte overwritten meanwhile, and the door's memory and the
// whole chain of control blocks byte for byte as before afterwards.
#include "shell/swap_exec.h"

#include <map>
#include <string>
#include <vector>

#include "base/heap.h"
#include "pc/core/program_exit.h"
#include "pc/xmem/expanded_memory.h"
#include "pc/xmem/extended_memory.h"
#include "shell/do_spawn.h"
#include "shell/swap_space.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/dos_programs/dos_programs.h"

namespace {

using shelltest::ShellTest;

constexpr uint16_t kDoorParagraphs = 0x2000;
constexpr uint16_t kExtraParagraphs = 0x123;
constexpr uint8_t kChildFill = 0xA5;

uint16_t Word(uint16_t segment, uint16_t offset) { return pc::PeekWord(segment, offset); }

std::string Bytes(uint16_t segment, uint16_t offset, uint32_t count) {
  std::string s(count, '\0');
  pc::CopyFromMemory(segment, offset, s.data(), count);
  return s;
}

std::string Asciiz(uint16_t segment, uint16_t offset) {
  return dostest::GetString(segment, offset);
}

// What the scripted child saw.
struct ChildView {
  bool ran = false;
  std::string program;
  std::string tail;
  std::vector<std::string> environment;
  std::string parentFrom5C;  // the door's PSP from 5Ch to 580h
  std::string handles;       // the door's handle table while the child ran
  uint32_t freeBytesOverwritten = 0;
  std::string firstFcbName;
  bool swapFileThere = false;
  std::string swapPath;
};

class SwapExecTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    drive->PutFile("BIN/COMMAND.COM", "x");
    drive->PutFile("BIN/CHILD.COM", "x");
    drive->PutFolder("TEMP");
    PutEnvVar("PATH=D:\\BIN");
    PutEnvVar("COMSPEC=D:\\BIN\\COMMAND.COM");
    PutEnvVar("TEMP=D:\\TEMP");
    PutEnvVar("PROMPT=$P$G");
    // Too little of either for the door's image, unless a test asks for more.
    pc::InstallExpandedMemory(emsKb);
    pc::InstallExtendedMemory(xmsKb);
    psp = pc::CurrentPsp();
    // The door gives back most of its memory, as a program does at start.
    pc::Regs r;
    r.set_ah(0x4A);
    r.es = psp;
    r.bx = kDoorParagraphs;
    pc::MsDos(r);
    ASSERT_FALSE(r.carry());
    // A block of its own above it, which goes out with the swap.
    r = pc::Regs();
    r.set_ah(0x48);
    r.bx = kExtraParagraphs;
    pc::MsDos(r);
    ASSERT_FALSE(r.carry());
    extra = r.ax;
    // A pattern over the door's memory that a misplaced byte would show.
    for (uint32_t i = 0x1110; i < uint32_t(kDoorParagraphs) * 16; ++i)
      pc::PokeByte(uint16_t(psp + i / 16), uint16_t(i % 16), uint8_t(i * 7 + i / 251));
    for (uint32_t i = 0; i < uint32_t(kExtraParagraphs) * 16; ++i)
      pc::PokeByte(uint16_t(extra + i / 16), uint16_t(i % 16), uint8_t(i * 13 + 1));
    dos = pc::GetVector(0x21);
    pc::SetVector(0x21, pc::AllocateNativeStub([this](pc::Regs& regs) { Dos(regs); }));
  }
  void TearDown() override {
    pc::SetVector(0x21, dos);
    ShellTest::TearDown();
  }

  void Dos(pc::Regs& r) {
    if (r.ax == 0x4B00) return Exec(r);
    if (r.ah() == 0x30 && dosMajor != 0) {
      r.ax = dosMajor;  // minor 0
      return;
    }
    if (r.ah() == 0x40 && loseExtraOnWrite) {
      // The door's extra block goes away while the image is written.
      loseExtraOnWrite = false;
      pc::Regs f;
      f.set_ah(0x49);
      f.es = extra;
      Call(f);
    }
    if (r.ah() == 0x4D && returnCode) {
      r.ax = *returnCode;
      returnCode.reset();
      r.set_carry(false);
      return;
    }
    pc::CallFar(dos, r);
  }

  void Call(pc::Regs& r) { pc::CallFar(dos, r); }

  void Exec(pc::Regs& r) {
    view.ran = true;
    view.program = Asciiz(r.ds, r.dx);
    pc::FarPtr tail = pc::PeekFarPtr(r.es, uint16_t(r.bx + 2));
    uint8_t length = pc::PeekByte(tail.segment, tail.offset);
    view.tail = Bytes(tail.segment, uint16_t(tail.offset + 1), length);
    uint16_t env = Word(r.es, r.bx);
    for (uint16_t at = 0; env != 0;) {
      std::string s = Asciiz(env, at);
      if (s.empty()) break;
      view.environment.push_back(s);
      at = uint16_t(at + s.size() + 1);
    }
    view.parentFrom5C = Bytes(psp, 0x5C, 0x580 - 0x5C);
    pc::FarPtr table = pc::PeekFarPtr(psp, 0x34);
    view.handles = Bytes(table.segment, table.offset, 20);
    pc::FarPtr fcb = pc::PeekFarPtr(r.es, uint16_t(r.bx + 6));
    view.firstFcbName = Bytes(fcb.segment, uint16_t(fcb.offset + 1), 11);
    view.swapFileThere = !drive->ListFolder({"TEMP"}).empty();
    view.swapPath = Asciiz(psp, 0x28F + 0x13);
    if (loseTheSwap) {
      // The child frees the door's swap space behind its back.
      uint16_t handle = Word(psp, 0x28F + 0x0E);
      if (pc::PeekByte(psp, 0x28F + 0x12) == 2) {
        pc::Regs x;
        x.set_ah(0x0A);
        x.dx = handle;
        pc::CallFar(pc::PeekFarPtr(psp, 0x28F), x);
      } else {
        pc::Regs e;
        e.set_ah(0x45);
        e.dx = handle;
        pc::CallInterrupt(0x67, e);
      }
    }
    if (refuseWith) {
      r.ax = refuseWith;
      r.set_carry(true);
      return;
    }
    // Every free byte, in as many blocks as DOS will give.
    std::vector<uint16_t> taken;
    for (;;) {
      pc::Regs a;
      a.set_ah(0x48);
      a.bx = 0xFFFF;
      Call(a);
      if (a.bx == 0) break;
      uint16_t size = a.bx;
      a = pc::Regs();
      a.set_ah(0x48);
      a.bx = size;
      Call(a);
      if (a.carry()) break;
      if (taken.empty() && !childWrites.empty()) {
        pc::CopyToMemory(a.ax, 0, childWrites.data(), uint32_t(childWrites.size()));
        pc::Regs w;
        w.set_ah(0x40);
        w.bx = 1;
        w.cx = uint16_t(childWrites.size());
        w.ds = a.ax;
        w.dx = 0;
        Call(w);
      }
      for (uint32_t i = 0; i < uint32_t(size) * 16; ++i)
        pc::PokeByte(uint16_t(a.ax + i / 16), uint16_t(i % 16), kChildFill);
      view.freeBytesOverwritten += uint32_t(size) * 16;
      taken.push_back(a.ax);
    }
    for (uint16_t block : taken) {
      pc::Regs f;
      f.set_ah(0x49);
      f.es = block;
      Call(f);
    }
    returnCode = 0x0007;
    r.ax = 0;
    r.set_carry(false);
  }

  // The chain's control blocks and the memory of every block in use, but
  // the transfer area of the door's (its scratch for DOS calls).
  std::map<uint16_t, std::string> Snapshot() {
    std::map<uint16_t, std::string> blocks;
    pc::Regs r;
    r.set_ah(0x52);
    Call(r);
    uint16_t mcb = Word(r.es, uint16_t(r.bx - 2));
    for (;;) {
      uint8_t type = pc::PeekByte(mcb, 0);
      uint16_t size = Word(mcb, 3);
      std::string bytes = Bytes(mcb, 0, 16);
      if (Word(mcb, 1) != 0) {
        for (uint32_t i = 0; i < uint32_t(size) * 16; ++i) {
          uint32_t at = (uint32_t(mcb + 1) << 4) + i;
          uint32_t scratchStart = (uint32_t(psp) << 4) + 0x100;
          if (at >= scratchStart && at < scratchStart + 0x1010) continue;
          bytes.push_back(char(pc::PeekByte(uint16_t(mcb + 1 + i / 16), uint16_t(i % 16))));
        }
      }
      blocks[mcb] = bytes;
      if (type != 'M') break;
      mcb = uint16_t(mcb + size + 1);
    }
    return blocks;
  }

  // Runs the scripted child through a swap with the flags, and checks the
  // method used, the child's view and everything put back.
  void RoundTrip(uint16_t flags, uint8_t method) {
    std::map<uint16_t, std::string> before = Snapshot();
    std::string pspBefore = Bytes(psp, 0, 0x100);
    uint16_t environment = Word(psp, 0x2C);
    uint32_t heapBefore = heapBytesInUse;

    uint16_t result = SwapExec("CHILD", "A.TXT B.TXT", flags, 0xFFFF, true);

    EXPECT_EQ(result, 0x0007);
    ASSERT_TRUE(view.ran);
    EXPECT_EQ(view.program, "D:\\BIN\\CHILD.COM");
    EXPECT_EQ(view.tail, "A.TXT B.TXT");
    EXPECT_EQ(view.firstFcbName, "A       TXT");
    // The private environment's entries, exactly.
    std::vector<std::string> expected;
    for (uint16_t i = 0; i < envTable.count; ++i)
      if (!EnvEntry(i).empty()) expected.push_back(EnvEntry(i).str());
    EXPECT_EQ(view.environment, expected);
    // The door's own handles from 5 on are closed for the child.
    EXPECT_EQ(view.handles.substr(5), std::string(15, '\xFF'));
    EXPECT_EQ(view.swapFileThere, method == 4);
    // Everything that was free, and what the door gave up, was the child's:
    // at least the door's block above the resident part and the extra block.
    EXPECT_GE(view.freeBytesOverwritten, uint32_t(kDoorParagraphs - 0x58 + kExtraParagraphs) * 16);

    // The resident part as the child saw it, offset by offset from 5Ch.
    const std::string& r = view.parentFrom5C;
    auto at = [&](uint16_t offset) { return uint8_t(r[offset - 0x5C]); };
    auto word = [&](uint16_t offset) {
      return uint16_t(at(offset) | (at(uint16_t(offset + 1)) << 8));
    };
    EXPECT_EQ(at(0x80), 0);  // the door's own tail, empty
    EXPECT_EQ(at(0x81), 0x0D);
    EXPECT_EQ(word(0x84), 0x10E);  // tail address in the exec block
    EXPECT_EQ(word(0x86), psp);
    EXPECT_EQ(word(0x88), 0x60);        // first FCB
    EXPECT_EQ(word(0x8C), 0x70);        // second FCB
    EXPECT_EQ(word(0x82), psp + 0x58);  // the environment right behind the resident part
    EXPECT_EQ(r.substr(0xBC - 0x5C, 17), std::string("D:\\BIN\\CHILD.COM\0", 17));
    EXPECT_EQ(at(0x10E), 11);
    EXPECT_EQ(r.substr(0x10F - 0x5C, 12), "A.TXT B.TXT\r");
    EXPECT_EQ(word(0xB6), 0xFFFF);  // nothing redirected
    EXPECT_EQ(word(0xB8), 0xFFFF);
    EXPECT_EQ(word(0xBA), 0xFFFF);
    // Swap record at 28Fh: own block, environment, handle count of extras, method.
    EXPECT_EQ(word(0x28F + 0x06), psp - 1);
    EXPECT_EQ(word(0x28F + 0x08), environment - 1);
    EXPECT_EQ(word(0x28F + 0x04), environment - 1);  // the lowest extra block
    EXPECT_EQ(word(0x28F + 0x10), 2);                // environment and the extra block
    EXPECT_EQ(at(0x28F + 0x12), method);
    if (method == 4) {
      EXPECT_EQ(std::string(r.c_str() + (0x28F + 0x13 - 0x5C)).substr(0, 8), "D:\\TEMP\\");
    }
    // The own block's descriptor at 2F3h.
    EXPECT_EQ(word(0x2F3), psp - 1);
    EXPECT_EQ(word(0x2F5), kDoorParagraphs);
    EXPECT_EQ(word(0x2F7), 0x590);
    EXPECT_EQ(word(0x2F9), kDoorParagraphs - 0x58);
    EXPECT_EQ(word(0x2FB), 2);
    EXPECT_EQ(word(0x313), 0);
    EXPECT_EQ(word(0x317), 0x31F);  // RecreateBlock's place in the common code
    EXPECT_EQ(at(0x31A), 0xEA);

    // Afterwards: the chain and the door's memory as they were.
    std::map<uint16_t, std::string> after = Snapshot();
    EXPECT_EQ(after.size(), before.size());
    for (const auto& [mcb, bytes] : before) {
      ASSERT_TRUE(after.count(mcb)) << std::hex << mcb;
      size_t differs = 0;
      while (differs < bytes.size() && differs < after[mcb].size() &&
             after[mcb][differs] == bytes[differs])
        ++differs;
      EXPECT_TRUE(after[mcb] == bytes)
          << "block at " << std::hex << mcb << " psp " << psp << " differs from " << differs
          << " sizes " << bytes.size() << " " << after[mcb].size();
    }
    EXPECT_EQ(Bytes(psp, 0, 0x100), pspBefore);
    EXPECT_EQ(Word(psp, 0x2C), environment);
    EXPECT_TRUE(drive->ListFolder({"TEMP"}).empty());  // the swap file is gone
    EXPECT_EQ(heapBytesInUse, heapBefore);
  }

  uint32_t emsKb = 16;
  uint32_t xmsKb = 16;
  uint16_t psp = 0;
  uint16_t extra = 0;
  pc::FarPtr dos{};
  ChildView view;
  std::optional<uint16_t> returnCode;
  uint16_t refuseWith = 0;
  std::string childWrites;  // to its standard output
  bool loseTheSwap = false;
  bool loseExtraOnWrite = false;
  uint8_t dosMajor = 0;  // answered to 30h instead of the machine's DOS
};

TEST_F(SwapExecTest, FileSwapCarriesTheRunAndBringsEveryByteBack) { RoundTrip(0x0004, 4); }

struct MethodCase {
  uint16_t flags;
  uint8_t method;
};

class SwapMethodTest : public SwapExecTest, public ::testing::WithParamInterface<MethodCase> {
 protected:
  SwapMethodTest() { emsKb = xmsKb = 1024; }
};

TEST_P(SwapMethodTest, EachMethodBringsEveryByteBackAndGivesItsSpaceBack) {
  pc::Regs ems;
  ems.set_ah(0x42);
  pc::CallInterrupt(0x67, ems);
  uint16_t emsFreeBefore = ems.bx;
  RoundTrip(GetParam().flags, GetParam().method);
  ems = pc::Regs();
  ems.set_ah(0x42);
  pc::CallInterrupt(0x67, ems);
  EXPECT_EQ(ems.bx, emsFreeBefore);
  // Extended memory: all of it free again (function 08h, largest free in AX).
  pc::Regs x;
  x.ax = 0x4310;
  pc::CallInterrupt(0x2F, x);
  pc::FarPtr entry{x.es, x.bx};
  x = pc::Regs();
  x.set_ah(0x08);
  pc::CallFar(entry, x);
  EXPECT_EQ(x.ax, 1024);
}

// No way back into the door: the program ends with 255, so that the BBS
// does not take a door that lost its memory for one that ended normally.
TEST_F(SwapMethodTest, ALostImageEndsTheProgramWith255) {
  for (uint16_t flags : {uint16_t(0x0001), uint16_t(0x0002)}) {
    loseTheSwap = true;
    int level = -1;
    try {
      SwapExec("CHILD", "", flags, 0xFFFF, true);
    } catch (const pc::ProgramExit& exit) {
      level = exit.errorLevel;
    }
    EXPECT_EQ(level, 255) << flags;
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, SwapMethodTest,
                         ::testing::Values(MethodCase{0x0004, 4}, MethodCase{0x0001, 1},
                                           MethodCase{0x0002, 2},
                                           MethodCase{0x0007, 1},    // all three: EMS
                                           MethodCase{0x0017, 2}));  // XMS first with 10h

TEST_F(SwapExecTest, ARefusedExecLeavesTheDoorIntactAndTheFileGone) {
  for (uint16_t error : {uint16_t(2), uint16_t(8)}) {
    view = ChildView{};
    refuseWith = error;
    std::map<uint16_t, std::string> before = Snapshot();
    EXPECT_EQ(SwapExec("CHILD", "", 0x0004, 0xFFFF, true), 0x300 + error);
    EXPECT_TRUE(view.ran);
    EXPECT_TRUE(Snapshot() == before) << error;
    EXPECT_TRUE(drive->ListFolder({"TEMP"}).empty());
  }
}

TEST_F(SwapExecTest, SmallNeedRunsBesideTheDoor) {
  uint16_t ownSize = Word(uint16_t(psp - 1), 3);
  uint16_t result = SwapExec("CHILD", "", 0x0004, 0x0100, true);
  EXPECT_EQ(result, 0x0007);
  EXPECT_TRUE(view.ran);
  EXPECT_FALSE(view.swapFileThere);                // nothing swapped
  EXPECT_EQ(Word(uint16_t(psp - 1), 3), ownSize);  // nor the door shrunk
  std::vector<std::string> expected;
  for (uint16_t i = 0; i < envTable.count; ++i)
    if (!EnvEntry(i).empty()) expected.push_back(EnvEntry(i).str());
  EXPECT_EQ(view.environment, expected);
}

TEST_F(SwapExecTest, RedirectedOutputReplacesOrAppends) {
  drive->PutFile("OUT.TXT", "old\r\n");
  childWrites = "hi\r\n";
  pc::FarPtr table = pc::PeekFarPtr(psp, 0x34);
  std::string handlesBefore = Bytes(table.segment, table.offset, 20);
  EXPECT_EQ(SwapExec("CHILD", "> D:\\OUT.TXT", 0x0004, 0xFFFF, false), 0x0007);
  EXPECT_EQ(drive->FileBytes("OUT.TXT").value_or("?"), "hi\r\n");
  EXPECT_EQ(SwapExec("CHILD", ">> D:\\OUT.TXT", 0x0004, 0xFFFF, false), 0x0007);
  EXPECT_EQ(drive->FileBytes("OUT.TXT").value_or("?"), "hi\r\nhi\r\n");
  // The door's standard output is what it was: the console, not the file.
  EXPECT_EQ(Bytes(table.segment, table.offset, 20), handlesBefore);
  EXPECT_EQ(dostest::Write(1, "door\r\n"), 6);
  EXPECT_EQ(drive->FileBytes("OUT.TXT").value_or("?"), "hi\r\nhi\r\n");
}

TEST_F(SwapExecTest, TheDoorsOwnFilesAreClosedForTheChildAndWorkAfterwards) {
  // 3 and 4 taken first, as a DOS with AUX and PRN open would have them.
  ASSERT_EQ(dostest::Create("D:\\THREE.DAT"), 3);
  ASSERT_EQ(dostest::Create("D:\\FOUR.DAT"), 4);
  int handle = dostest::Create("D:\\DOOR.DAT");
  ASSERT_EQ(handle, 5);
  EXPECT_EQ(SwapExec("CHILD", "", 0x0004, 0xFFFF, true), 0x0007);
  EXPECT_EQ(uint8_t(view.handles[size_t(handle)]), 0xFF);
  EXPECT_EQ(dostest::Write(handle, "still mine"), 10);
  EXPECT_EQ(dostest::Close(handle), 0);
  EXPECT_EQ(drive->FileBytes("DOOR.DAT").value_or("?"), "still mine");
}

TEST_F(SwapExecTest, FailuresAndWhatTheyLeave) {
  std::map<uint16_t, std::string> before = Snapshot();
  uint32_t heapBefore = heapBytesInUse;
  // No allowed method: EMS and XMS asked for, neither there.
  EXPECT_EQ(SwapExec("CHILD", "", 0x0003, 0xFFFF, true), 0x101);
  // A redirection file that cannot be made.
  EXPECT_EQ(SwapExec("CHILD", "> D:\\NOWHERE\\X.TXT", 0x0004, 0xFFFF, true), 0x603);
  EXPECT_FALSE(view.ran);
  EXPECT_TRUE(Snapshot() == before);
  EXPECT_TRUE(drive->ListFolder({"TEMP"}).empty());
  EXPECT_EQ(heapBytesInUse, heapBefore);
}

TEST_F(SwapExecTest, AnExtraBlockLostWhileSwappingOutGives501) {
  loseExtraOnWrite = true;
  EXPECT_EQ(SwapExec("CHILD", "", 0x0004, 0xFFFF, true), 0x501);
  EXPECT_FALSE(view.ran);
  EXPECT_TRUE(drive->ListFolder({"TEMP"}).empty());  // swap space released
}

TEST_F(SwapExecTest, SwappingWithoutAPreparedMethodGives500) {
  swapSpace = SwapSpace{};
  std::map<uint16_t, std::string> before = Snapshot();
  EXPECT_EQ(DoSpawn(0x0004, "D:\\BIN\\CHILD.COM", "", nullptr, 0, RedirectionNames{}), 0x500);
  EXPECT_FALSE(view.ran);
  EXPECT_TRUE(Snapshot() == before);
}

// A disk that fills up while the image is written (no pre-allocation, so
// the file is made): 502h, the file deleted, the door as it was.
class FullDiskSwapTest : public SwapExecTest {
 protected:
  FullDiskSwapTest() { drive = std::make_shared<pc::MemoryDrive>(64 * 1024); }
};

TEST_F(FullDiskSwapTest, AFailedWriteGives502AndDeletesTheFile) {
  std::map<uint16_t, std::string> before = Snapshot();
  EXPECT_EQ(SwapExec("CHILD", "", 0x0104, 0xFFFF, true), 0x502);
  EXPECT_FALSE(view.ran);
  EXPECT_TRUE(drive->ListFolder({"TEMP"}).empty());
  EXPECT_TRUE(Snapshot() == before);
  // Pre-allocated, the same disk is found too small before anything is
  // written: no swap space.
  EXPECT_EQ(SwapExec("CHILD", "", 0x0004, 0xFFFF, true), 0x101);
  EXPECT_TRUE(drive->ListFolder({"TEMP"}).empty());
}

// The machine's own exec running real children served on Z:.
class RealChildTest : public SwapExecTest {
 protected:
  RealChildTest() { emsKb = xmsKb = 1024; }
  void SetUp() override {
    SwapExecTest::SetUp();
    pc::SetVector(0x21, dos);  // no scripted exec
    testprograms::ServeTestPrograms();
  }
};

TEST_F(RealChildTest, AChildOverwritingEveryFreeByteLeavesTheDoorAsItWas) {
  for (uint16_t flags : {uint16_t(0x0001), uint16_t(0x0002), uint16_t(0x0004)}) {
    std::map<uint16_t, std::string> before = Snapshot();
    std::string pspBefore = Bytes(psp, 0, 0x100);
    EXPECT_EQ(SwapExec("Z:\\FILLMEM.COM", "", flags, 0xFFFF, true), 0x0000) << flags;
    std::map<uint16_t, std::string> after = Snapshot();
    EXPECT_TRUE(after == before) << flags;
    EXPECT_EQ(Bytes(psp, 0, 0x100), pspBefore) << flags;
    EXPECT_TRUE(drive->ListFolder({"TEMP"}).empty()) << flags;
  }
}

TEST_F(RealChildTest, TheChildSeesThePrivateEnvironmentAndNoDoorFiles) {
  PutEnvVar("REPORT=D:\\R.TXT");
  PutEnvVar("EXITCODE=7");
  ASSERT_EQ(dostest::Create("D:\\THREE.DAT"), 3);
  ASSERT_EQ(dostest::Create("D:\\FOUR.DAT"), 4);
  ASSERT_EQ(dostest::Create("D:\\DOOR.DAT"), 5);
  EXPECT_EQ(SwapExec("Z:\\REPORT.COM", "ONE TWO", 0x0004, 0xFFFF, true), 0x0007);
  std::string report = drive->FileBytes("R.TXT").value_or("");
  std::string envLines;
  for (uint16_t i = 0; i < envTable.count; ++i)
    if (!EnvEntry(i).empty()) envLines += "ENV=" + EnvEntry(i).str() + "\r\n";
  EXPECT_NE(report.find(envLines), std::string::npos) << report;
  EXPECT_NE(report.find("TAIL=ONE TWO\r\n"), std::string::npos) << report;
  EXPECT_NE(report.find("FCB1=00 ONE        \r\n"), std::string::npos) << report;
  EXPECT_NE(report.find("HANDLES=0 1 2 3 4\r\n"), std::string::npos) << report;
  EXPECT_EQ(dostest::Write(5, "mine"), 4);
}

TEST_F(SwapExecTest, OnDos2TheSwapFileStepsPastOnesThere) {
  dosMajor = 2;
  drive->PutFile("TEMP/MORBIN.SWP", "someone's");
  EXPECT_EQ(SwapExec("CHILD", "", 0x0004, 0xFFFF, true), 0x0007);
  EXPECT_EQ(view.swapPath, "D:\\TEMP\\MORBIN.SWQ");
  EXPECT_EQ(drive->FileBytes("TEMP/MORBIN.SWP").value_or("?"), "someone's");
  EXPECT_EQ(drive->ListFolder({"TEMP"}).size(), 1u);
}

TEST_F(SwapExecTest, ABlockTooSmallForTheResidentPartGives102) {
  pc::Regs r;
  r.set_ah(0x4A);
  r.es = psp;
  r.bx = 0x50;  // below the 58h paragraphs the resident part needs
  pc::MsDos(r);
  ASSERT_FALSE(r.carry());
  // The blocks in use; free ones may keep the name of a transfer area that
  // DOS lent the door meanwhile.
  auto inUse = [this] {
    std::map<uint16_t, std::string> blocks = Snapshot();
    std::erase_if(blocks, [](const auto& b) { return b.second[1] == 0 && b.second[2] == 0; });
    return blocks;
  };
  std::map<uint16_t, std::string> before = inUse();
  uint32_t heapBefore = heapBytesInUse;
  EXPECT_EQ(SwapExec("CHILD", "", 0x0004, 0xFFFF, true), 0x102);
  EXPECT_FALSE(view.ran);
  EXPECT_TRUE(inUse() == before);
  EXPECT_TRUE(drive->ListFolder({"TEMP"}).empty());
  EXPECT_EQ(heapBytesInUse, heapBefore);
}

TEST(SwapFileNameTest, Steps) {
  struct Case {
    const char* from;
    const char* to;
  } cases[] = {
      {"D:\\MORBIN.SWP", "D:\\MORBIN.SWQ"},
      {"D:\\MORBIN.SWZ", "D:\\MORBIN.SXZ"},
      {"D:\\MORBIN.S", "D:\\MORBIN.T"},
  };
  for (const Case& c : cases) {
    PString p(c.from);
    StepSwapFileName(p);
    EXPECT_EQ(p.str(), c.to);
  }
}

}  // namespace
