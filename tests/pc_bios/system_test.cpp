// Model byte, configuration table, the time-slice calls, the data area
// fields of the machine.
#include <gtest/gtest.h>

#include "bios_fixture.h"

namespace pc {
namespace {

class SystemTest : public BiosTest {};

TEST_F(SystemTest, ModelByteAndConfigurationTableDescribeAnAt) {
  EXPECT_EQ(*MemoryAt(Linear(0xF000, 0xFFFE)), 0xFC);
  Regs r;
  r.ax = 0xC000;
  r.flags = kFlagCarry;
  CallInterrupt(0x15, r);
  EXPECT_FALSE(r.carry());
  EXPECT_EQ(r.ah(), 0);
  ASSERT_FALSE(r.es == 0 && r.bx == 0);
  const uint8_t* table = MemoryAt(Linear(r.es, r.bx));
  EXPECT_EQ(table[0] | table[1] << 8, 8);  // length
  EXPECT_EQ(table[2], 0xFC);               // model
  EXPECT_EQ(table[3], 0x01);               // submodel: not a PS/2
}

TEST_F(SystemTest, UnknownSystemFunctionSetsCarry) {
  Regs r = Int(0x15, 0x4200);
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ah(), 0x86);
}

TEST_F(SystemTest, TimeSliceCallsIdleTheMachine) {
  int64_t before = MachineNowNs();
  Int(0x15, 0x1000);
  int64_t afterInt15 = MachineNowNs();
  EXPECT_GT(afterInt15, before);  // a manual clock moves on to the next event
  Regs r = Int(0x2F, 0x1680);
  EXPECT_EQ(r.al(), 0x00);
  EXPECT_GT(MachineNowNs(), afterInt15);
  EXPECT_EQ(Int(0x2F, 0x1234).ax, 0x1234);  // other functions: nobody home
}

TEST_F(SystemTest, EquipmentWordListsSerialPortsAndDisplay) {
  uint16_t equipment = BdaW(0x10);
  EXPECT_EQ(equipment & 0x0001, 0x0001);
  EXPECT_EQ((equipment >> 9) & 0x07, 4);
  EXPECT_EQ(BdaW(0x13), 640);
}

TEST_F(SystemTest, FastConsoleOutputWritesAtTheCursor) {
  Int(0x29, 'H');
  Int(0x29, 'i');
  EXPECT_EQ(Cell(0xB800, 0, 0), 0x0748);
  EXPECT_EQ(Cell(0xB800, 0, 1), 0x0769);
  EXPECT_EQ(Bda(0x50), 2);
}

}  // namespace
}  // namespace pc
