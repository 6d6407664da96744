// The machine's log service (int 2Fh AH = DBh): a program's line reaches
// the host end byte for byte, whatever it holds, and the service lives
// beside the file services on the same interrupt.
#include <string>
#include <vector>

#include "pc/core/interrupts.h"
#include "tests/pc_dos/dos_fixture.h"

namespace dostest {
namespace {

// The lines the host end was given.
class LogServiceTest : public MemoryDosTest {
 protected:
  void Configure(pc::MachineConfig& config) override {
    config.logLine = [this](std::string_view line) { lines.emplace_back(line); };
  }
  // AX = DB01h with the bytes at the scratch buffer; the registers after.
  pc::Regs WriteLine(const std::string& bytes, uint16_t count) {
    pc::CopyToMemory(kScratchSegment, kBufferOffset, bytes.data(), uint32_t(bytes.size()));
    pc::Regs r;
    r.ax = 0xDB01;
    r.ds = kScratchSegment;
    r.si = kBufferOffset;
    r.cx = count;
    r.set_carry(true);
    pc::CallInterrupt(0x2F, r);
    return r;
  }
  std::vector<std::string> lines;
};

TEST_F(LogServiceTest, InstallationCheckAnswersWithItsVersion) {
  pc::Regs r;
  r.ax = 0xDB00;
  pc::CallInterrupt(0x2F, r);
  EXPECT_EQ(r.al(), 0xFF);
  EXPECT_EQ(r.bx, 0x0100);
}

TEST_F(LogServiceTest, TheLineReachesTheHostEndAsTheProgramGaveIt) {
  // Escapes, zeros and high bytes pass untouched: the host end shows them.
  const std::string bytes("caller \x1b[2J\0\x9b\xff typed", 20);
  pc::Regs r = WriteLine(bytes, uint16_t(bytes.size()));
  EXPECT_FALSE(r.carry());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], bytes);

  // CX says how many bytes: no terminator is looked for, and 0 is an empty line.
  WriteLine("abcdef", 3);
  WriteLine("ignored", 0);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "abc");
  EXPECT_EQ(lines[2], "");
}

TEST_F(LogServiceTest, AtMost255BytesOfALineAreTaken) {
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes += char('a' + i % 26);
  WriteLine(bytes, uint16_t(bytes.size()));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], bytes.substr(0, 255));
}

TEST_F(LogServiceTest, WithoutAHostEndTheLineIsDroppedAndTheCallSucceeds) {
  pc::TheMachine().config.logLine = nullptr;
  pc::Regs r = WriteLine("nowhere", 7);
  EXPECT_FALSE(r.carry());
  EXPECT_TRUE(lines.empty());
}

TEST_F(LogServiceTest, AnUnknownFunctionFails) {
  pc::Regs r;
  r.ax = 0xDB7F;
  pc::CallInterrupt(0x2F, r);
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax, 1);
}

// DOS installed again over a handler already in place: both of the
// machine's services still answer, and every other call reaches the
// handler from before exactly once (the machine never chains to itself).
TEST_F(LogServiceTest, BothMachineServicesAnswerAfterDosIsInstalledAgain) {
  std::vector<uint16_t> passedOn;
  pc::SetVector(0x2F, pc::AllocateNativeStub([&](pc::Regs& regs) { passedOn.push_back(regs.ax); }));
  pc::InstallDos();
  pc::InstallDos();
  pc::LoadProgram({"D:\\GLYPHRAC.EXE"}, {});
  for (uint16_t ax : {0xDA00, 0xDB00}) {
    pc::Regs r;
    r.ax = ax;
    pc::CallInterrupt(0x2F, r);
    EXPECT_EQ(r.al(), 0xFF) << std::hex << ax;
  }
  pc::Regs r;
  r.ax = 0x1680;
  pc::CallInterrupt(0x2F, r);
  r.ax = 0xDC00;
  pc::CallInterrupt(0x2F, r);
  EXPECT_EQ(passedOn, (std::vector<uint16_t>{0x1680, 0xDC00}));
  WriteLine("still logged", 12);
  EXPECT_EQ(lines, std::vector<std::string>{"still logged"});
}

}  // namespace
}  // namespace dostest
