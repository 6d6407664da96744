// The 8259 pair as a chip with an output line: the master's INT pin follows
// every change of either chip, the slave's output is the master's IRQ 2,
// and the initialisation words are taken in their order.
#include "pc/core/pic.h"

#include <gtest/gtest.h>

#include "pc/core/io_bus.h"
#include "pc/core/machine.h"

namespace pc {
namespace {

constexpr uint8_t kAllUnmasked = 0x00;
constexpr uint8_t kNonSpecificEoi = 0x20;

// A pair on its own, programmed through its ports as the BIOS leaves it,
// with every input unmasked.
struct LonePair {
  PicPair pic;
  LonePair() {
    pic.WritePort(kPicMasterData, kAllUnmasked);
    pic.WritePort(kPicSlaveData, kAllUnmasked);
  }
};

TEST(PicOutput, FollowsRequestsMaskAndService) {
  LonePair p;
  EXPECT_FALSE(p.pic.output());
  p.pic.SetIrqLevel(4, true);
  EXPECT_TRUE(p.pic.output());
  p.pic.WritePort(kPicMasterData, 0x10);  // IRQ 4 masked
  EXPECT_FALSE(p.pic.output());
  p.pic.WritePort(kPicMasterData, kAllUnmasked);
  EXPECT_TRUE(p.pic.output());
  EXPECT_EQ(p.pic.Acknowledge(), 0x0C);
  EXPECT_FALSE(p.pic.output());  // in service, nothing else asks
  EXPECT_EQ(p.pic.Acknowledge(), -1);
  p.pic.SetIrqLevel(5, true);  // lower priority: waits for the EOI
  EXPECT_FALSE(p.pic.output());
  p.pic.WritePort(kPicMasterCommand, kNonSpecificEoi);
  EXPECT_TRUE(p.pic.output());
}

TEST(PicOutput, RequestWithdrawnBeforeTheAcknowledgeLowersIt) {
  LonePair p;
  p.pic.SetIrqLevel(3, true);
  EXPECT_TRUE(p.pic.output());
  p.pic.SetIrqLevel(3, false);
  EXPECT_FALSE(p.pic.output());
  EXPECT_EQ(p.pic.Acknowledge(), -1);
}

TEST(PicOutput, SlaveOutputIsTheMastersIrq2) {
  LonePair p;
  p.pic.SetIrqLevel(11, true);
  EXPECT_TRUE(p.pic.slave.output);
  EXPECT_TRUE(p.pic.master.irr & 0x04);
  EXPECT_TRUE(p.pic.output());
  EXPECT_EQ(p.pic.Acknowledge(), 0x73);
  EXPECT_EQ(p.pic.slave.isr, 0x08);
  EXPECT_EQ(p.pic.master.isr, 0x04);
  EXPECT_FALSE(p.pic.output());
  // Masking the slave's input drops its output and with it the master's
  // request on IRQ 2.
  p.pic.WritePort(kPicSlaveCommand, kNonSpecificEoi);
  p.pic.WritePort(kPicMasterCommand, kNonSpecificEoi);
  p.pic.SetIrqLevel(11, false);
  p.pic.SetIrqLevel(11, true);
  EXPECT_TRUE(p.pic.output());
  p.pic.WritePort(kPicSlaveData, 0x08);
  EXPECT_FALSE(p.pic.slave.output);
  EXPECT_FALSE(p.pic.master.irr & 0x04);
  EXPECT_FALSE(p.pic.output());
}

// ICW1 says whether ICW3 (cascade) and ICW4 follow; the data port is the
// mask again once the sequence is complete.
TEST(PicInitialisation, TakesTheWordsIcw1AsksFor) {
  struct Case {
    const char* name;
    uint8_t icw1;
    std::vector<uint8_t> words;  // ICW2 and what follows it
  } cases[] = {
      {"cascade, ICW4", 0x11, {0x50, 0x04, 0x01}},
      {"cascade, no ICW4", 0x10, {0x50, 0x04}},
      {"single, ICW4", 0x13, {0x50, 0x01}},
      {"single, no ICW4", 0x12, {0x50}},
  };
  for (const Case& c : cases) {
    ResetMachine();
    OutPort(kPicMasterCommand, c.icw1);
    for (uint8_t w : c.words) OutPort(kPicMasterData, w);
    EXPECT_EQ(ThePicPair().master.init, PicInit::kReady) << c.name;
    OutPort(kPicMasterData, 0xF7);  // OCW1
    EXPECT_EQ(InPort(kPicMasterData), 0xF7) << c.name;
    ThePicPair().SetIrqLevel(3, true);
    EXPECT_EQ(ThePicPair().Acknowledge(), 0x53) << c.name;
  }
}

TEST(PicInitialisation, Icw4SetsAutomaticEndOfInterrupt) {
  ResetMachine();
  OutPort(kPicMasterCommand, 0x11);
  OutPort(kPicMasterData, 0x08);
  OutPort(kPicMasterData, 0x04);
  OutPort(kPicMasterData, 0x03);  // 8086 mode, automatic EOI
  OutPort(kPicMasterData, kAllUnmasked);
  PicPair& pic = ThePicPair();
  pic.SetIrqLevel(5, true);
  EXPECT_EQ(pic.Acknowledge(), 0x0D);
  EXPECT_EQ(pic.master.isr, 0);
  pic.SetIrqLevel(6, true);
  EXPECT_EQ(pic.Acknowledge(), 0x0E);  // nothing in service blocks it
}

}  // namespace
}  // namespace pc
