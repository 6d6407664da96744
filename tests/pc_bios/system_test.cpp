// Model byte, configuration table, the time-slice calls, the timed wait, the
// data area fields of the machine.
#include <gtest/gtest.h>

#include <vector>

#include "bios_fixture.h"
#include "pc/core/scheduler.h"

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

// The multitasker calls idle with interrupts enabled, as the BIOS's own
// waits do; inside an interrupt handler they take none until it ends.
TEST_F(SystemTest, TimeSliceCallsTakeInterruptsOutsideAHandlerOnly) {
  struct Case {
    uint8_t interrupt;
    uint16_t ax;
  } cases[] = {{0x15, 0x1000}, {0x2F, 0x1680}};
  for (const Case& c : cases) {
    Boot();
    std::vector<int> taken;
    SetVector(0x0B, AllocateNativeStub([&](Regs&) {
                taken.push_back(3);
                ThePicPair().SetIrqLevel(3, false);
                OutPort(0x20, 0x20);
              }));
    SetVector(0x0C, AllocateNativeStub([&, c](Regs&) {
                taken.push_back(4);
                Int(c.interrupt, c.ax);  // IRQ 3 falls due in here
                taken.push_back(-4);
                ThePicPair().SetIrqLevel(4, false);
                OutPort(0x20, 0x20);
              }));
    OutPort(0x21, InPort(0x21) & ~0x18);
    DisableInterrupts();
    ScheduleAfter(1'000'000, [] { ThePicPair().SetIrqLevel(3, true); });
    Int(c.interrupt, c.ax);
    EXPECT_EQ(taken, std::vector<int>{3}) << c.ax;
    EXPECT_FALSE(InterruptsEnabled());

    taken.clear();
    ScheduleAfter(1'000'000, [] { ThePicPair().SetIrqLevel(3, true); });
    ThePicPair().SetIrqLevel(4, true);
    EnableInterrupts();
    EXPECT_EQ(taken, (std::vector<int>{4, -4, 3})) << c.ax;
  }
}

// Int 15h AH=86h: wait CX:DX microseconds; CF clear and AH 0 on return, the
// other registers as they were.
TEST_F(SystemTest, TimedWaitLastsCxDxMicroseconds) {
  struct Case {
    uint16_t cx, dx;
    int64_t ns;
  } cases[] = {
      {0x0000, 0x0000, 0},
      {0x0000, 0x0001, 1'000},
      {0x0000, 0x03E8, 1'000'000},      // 1 ms
      {0x0001, 0x86A0, 100'000'000},    // 100 ms
      {0x000F, 0x4240, 1'000'000'000},  // 1 s
      {0xFFFF, 0xFFFF, 4'294'967'295'000},
  };
  for (const Case& c : cases) {
    Regs r;
    r.ax = 0x86FF;
    r.bx = 0x1234;
    r.cx = c.cx;
    r.dx = c.dx;
    r.si = 0x5678;
    r.flags = kFlagCarry;
    int64_t before = MachineNowNs();
    CallInterrupt(0x15, r);
    EXPECT_EQ(MachineNowNs() - before, c.ns) << c.cx << ":" << c.dx;
    EXPECT_FALSE(r.carry());
    EXPECT_EQ(r.ah(), 0x00);
    EXPECT_EQ(r.bx, 0x1234);
    EXPECT_EQ(r.cx, c.cx);
    EXPECT_EQ(r.dx, c.dx);
    EXPECT_EQ(r.si, 0x5678);
  }
}

// The BIOS enables interrupts while it waits, whatever its caller's flag;
// the caller gets its own flag back.
TEST_F(SystemTest, TimedWaitTakesInterruptsAndKeepsTheCallersFlag) {
  std::vector<int64_t> takenAt;
  SetVector(0x0B, AllocateNativeStub([&](Regs&) {
              takenAt.push_back(MachineNowNs());
              ThePicPair().SetIrqLevel(3, false);
              OutPort(0x20, 0x20);
            }));
  OutPort(0x21, InPort(0x21) & ~0x08);
  ScheduleAfter(30'000'000, [] { ThePicPair().SetIrqLevel(3, true); });
  ScheduleAfter(70'000'000, [] { ThePicPair().SetIrqLevel(3, true); });
  DisableInterrupts();
  int64_t before = MachineNowNs();
  Regs r = Int(0x15, 0x8600, 0, 0x0001, 0x86A0);  // 100 ms
  EXPECT_EQ(MachineNowNs() - before, 100'000'000);
  EXPECT_EQ(takenAt, (std::vector<int64_t>{before + 30'000'000, before + 70'000'000}));
  EXPECT_FALSE(InterruptsEnabled());
  EXPECT_FALSE(r.carry());
}

TEST_F(SystemTest, EquipmentWordListsSerialPortsAndDisplay) {
  uint16_t equipment = BdaW(0x10);
  EXPECT_EQ(equipment & 0x0001, 0x0001);
  EXPECT_EQ((equipment >> 9) & 0x07, 4);
  EXPECT_EQ(BdaW(0x13), 640);
}

// Int 11h and 12h answer from the data area at 0040:0010 and 0040:0013, so
// a program that changed a field there reads back its own value.
TEST_F(SystemTest, EquipmentAndMemorySizeInterruptsReadTheDataArea) {
  EXPECT_EQ(Int(0x11, 0).ax, BdaW(0x10));
  EXPECT_EQ(Int(0x12, 0).ax, 640);
  SetBdaW(0x13, 512);
  EXPECT_EQ(Int(0x12, 0).ax, 512);
  SetBdaW(0x10, 0x4227);
  EXPECT_EQ(Int(0x11, 0).ax, 0x4227);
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
