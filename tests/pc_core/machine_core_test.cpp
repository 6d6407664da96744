// The machine core at the level of memory, ports and the interrupt controllers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/core/machine.h"
#include "pc/core/scheduler.h"
#include "pc/util/calendar.h"

namespace pc {
namespace {

// Drives the emulated PC core through peeks and pokes, port writes, the vector table and a manual
// clock. Each CoreTest starts at noon on a freshly reset machine. An interrupt test hooks vectors
// with Record, opens the masks through the data ports and then moves a request line; the handlers
// append their vector to taken, whose order and length are what gets compared. Hooks have to be in
// place before a line rises, because delivery can follow at once. The last test does without the
// fixture and checks what is restored when a handler throws.
class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MachineConfig c;
    c.clock.mode = ClockMode::kManual;
    c.clock.startLocalSeconds = DaysFromCivil(2026, 12, 22) * 86400 + 12 * 3600;
    ResetMachine(c);
  }

  // Hooks a native handler on a vector and records each call.
  void Record(uint8_t vector, bool sendEoi = true) {
    // Vectors from 0x70 up belong to the slave, whose requests also put IRQ 2 in service on the
    // master, so both controllers need 0x20, the non-specific end of interrupt. The push comes
    // before the early return so that handlers that never acknowledge are recorded too.
    SetVector(vector, AllocateNativeStub([this, vector, sendEoi](Regs&) {
                taken.push_back(vector);
                if (!sendEoi) return;
                if (vector >= 0x70) OutPort(kPicSlaveCommand, 0x20);
                OutPort(kPicMasterCommand, 0x20);
              }));
  }
  // A device's line changes inside a port access or a device event, after
  // which the machine reaches a delivery point.
  static void Line(int irq, bool level) {
    TheMachine().pic.SetIrqLevel(irq, level);
    DeliveryPoint();
  }
  // Dropping the line first guarantees a rising edge even when an earlier call left it high;
  // raising a high line again would not be a new request.
  static void Pulse(int irq) {
    Line(irq, false);
    Line(irq, true);
  }
  std::vector<int> taken;
};

TEST_F(CoreTest, MemoryIsAddressedSegmentOffsetAndWrapsAt1MiB) {
  // 1234:0010 is 0x12340 + 0x10 = 0x12350, the same byte as 1235:0000, and the low byte 0xEF is
  // stored first.
  PokeWord(0x1234, 0x0010, 0xBEEF);
  EXPECT_EQ(PeekByte(0x1235, 0x0000), 0xEF);
  EXPECT_EQ(PeekByte(0x1235, 0x0001), 0xBE);
  PokeDword(0xFFFF, 0x0010, 0x11223344);  // FFFF:0010 is linear 0 with A20 off
  EXPECT_EQ(PeekDword(0, 0), 0x11223344u);
  PokeFarPtr(0x2000, 4, FarPtr{0xC000, 0x0123});
  EXPECT_EQ(PeekFarPtr(0x2000, 4), (FarPtr{0xC000, 0x0123}));
}

// A block copy across the top of the address space goes on at linear 0,
// both ways: FFFF:000C is linear FFFFCh, four bytes below the top.
TEST_F(CoreTest, BlockCopiesWrapAt1MiB) {
  const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  CopyToMemory(0xFFFF, 0x000C, bytes.data(), uint32_t(bytes.size()));
  EXPECT_EQ(PeekByte(0xF000, 0xFFFF), 4);
  EXPECT_EQ(PeekByte(0, 0), 5);
  EXPECT_EQ(PeekByte(0, 5), 10);
  std::vector<uint8_t> back(bytes.size());
  CopyFromMemory(0xFFFF, 0x000C, back.data(), uint32_t(back.size()));
  EXPECT_EQ(back, bytes);
}

TEST_F(CoreTest, UnclaimedPortReadsAllOnes) { EXPECT_EQ(InPort(0x2F8 + 7), 0xFF); }

TEST_F(CoreTest, NativeVectorDispatchesWithRegistersAndUnknownVectorIsIret) {
  SetVector(0x60, AllocateNativeStub([](Regs& r) {
              r.ax = uint16_t(r.bx + r.cx);
              r.set_carry(true);
            }));
  Regs r;
  r.bx = 2;
  r.cx = 3;
  CallInterrupt(0x60, r);
  EXPECT_EQ(r.ax, 5);
  EXPECT_TRUE(r.carry());
  Regs untouched;
  untouched.ax = 77;
  CallInterrupt(0x61, untouched);
  EXPECT_EQ(untouched.ax, 77);
}

TEST_F(CoreTest, RoutineRebindingARunningOneRunsOnAndTheNextCallFindsTheNewOne) {
  // The words live on the heap, in the routine's own copy of them: were the
  // routine freed while it runs, reading them after the rebinding would be
  // a use after free (the sanitizer build says so).
  const std::string words(64, 'w');
  std::string heard;
  FarPtr outer = AllocateNativeStub([](Regs&) {});
  FarPtr inner = AllocateNativeStub([](Regs&) {});
  SetVector(0x60, inner);
  SetVector(0x61, outer);
  // The inner routine, called from the outer one, rebinds both addresses.
  BindNative(inner, [&heard, words, inner, outer](Regs&) {
    BindNative(inner, [&heard](Regs&) { heard += "new inner;"; });
    BindNative(outer, [&heard](Regs&) { heard += "new outer;"; });
    heard += words.substr(0, 2) + " inner;";
  });
  BindNative(outer, [&heard, words](Regs&) {
    Regs r;
    CallInterrupt(0x60, r);
    heard += words.substr(0, 3) + " outer;";
  });
  Regs r;
  CallInterrupt(0x61, r);
  EXPECT_EQ(heard, "ww inner;www outer;");
  heard.clear();
  CallInterrupt(0x61, r);
  CallInterrupt(0x60, r);
  CallInterrupt(0x61, r);
  EXPECT_EQ(heard, "new outer;new inner;new outer;");
}

TEST_F(CoreTest, MaskedIrqWaitsForUnmask) {
  Record(0x0C);
  OutPort(kPicMasterData, 0xFF);
  Line(4, true);
  EXPECT_TRUE(taken.empty());
  EXPECT_EQ(InPort(kPicMasterCommand) & 0x10, 0x10);  // IRR shows the request
  // 0xEF clears only mask bit 4. No DeliveryPoint follows, so the port write itself has to let the
  // waiting request through.
  OutPort(kPicMasterData, 0xEF);
  EXPECT_EQ(taken, std::vector<int>{0x0C});
}

TEST_F(CoreTest, DeliveryOnlyWithInterruptsEnabled) {
  Record(0x0B);
  OutPort(kPicMasterData, 0x00);
  {
    // The request is raised inside the guard and has to survive it: leaving the scope must deliver
    // it, as nothing after the brace asks for delivery.
    InterruptGuard guard;
    TheMachine().pic.SetIrqLevel(3, true);
    DeliveryPoint();
    EXPECT_TRUE(taken.empty());
  }
  EXPECT_EQ(taken, std::vector<int>{0x0B});
}

TEST_F(CoreTest, InServiceBlocksUntilEndOfInterrupt) {
  Record(0x0B, /*sendEoi=*/false);
  Record(0x0C, /*sendEoi=*/false);
  OutPort(kPicMasterData, 0x00);
  Line(4, true);  // IRQ 4 taken, never acknowledged
  Line(3, true);  // higher priority: nests in at once
  EXPECT_EQ(taken, (std::vector<int>{0x0C, 0x0B}));
  // The new edge is latched but has to wait behind its own in-service bit.
  Pulse(3);
  EXPECT_EQ(taken.size(), 2u);       // IRQ 3 still in service
  // 0x63 is 0x60 plus the line number 3. It clears that in-service bit alone, so the latched edge
  // is taken during this write and IRQ 3 is in service again.
  OutPort(kPicMasterCommand, 0x63);  // specific EOI for IRQ 3
  EXPECT_EQ(taken.size(), 3u);
  OutPort(kPicMasterCommand, 0x0B);  // OCW3: read ISR
  // Bits 3 and 4 are set, 0x08 + 0x10, for the two handlers that have not been acknowledged.
  EXPECT_EQ(InPort(kPicMasterCommand), 0x18);
}

TEST_F(CoreTest, SlaveCascadesThroughIrq2AndNeedsBothAcknowledged) {
  Record(0x72, /*sendEoi=*/false);
  OutPort(kPicMasterData, 0x00);
  OutPort(kPicSlaveData, 0x00);
  // IRQ 10 is input 2 of the slave, hence vector 0x70 + 2 = 0x72.
  Line(10, true);
  EXPECT_EQ(taken, std::vector<int>{0x72});
  Pulse(10);
  OutPort(kPicSlaveCommand, 0x20);  // slave only: master's IRQ 2 still in service
  EXPECT_EQ(taken.size(), 1u);
  OutPort(kPicMasterCommand, 0x20);
  EXPECT_EQ(taken.size(), 2u);
}

TEST_F(CoreTest, MaskedCascadeHoldsSlaveRequests) {
  Record(0x72);
  // 0x04 masks only IRQ 2, the line the slave hangs on. The slave's own mask is open, so the
  // request is held at the master alone.
  OutPort(kPicMasterData, 0x04);
  OutPort(kPicSlaveData, 0x00);
  Line(10, true);
  EXPECT_TRUE(taken.empty());
  OutPort(kPicMasterData, 0x00);
  EXPECT_EQ(taken, std::vector<int>{0x72});
}

TEST_F(CoreTest, ReinitialisedPicUsesNewVectorBase) {
  Record(0x53);
  // The order is fixed: after ICW1 the data port takes ICW2, ICW3 and ICW4 in turn, and only then
  // does it act as the mask register again. With base 0x50, IRQ 3 arrives at vector 0x53.
  OutPort(kPicMasterCommand, 0x11);         // ICW1, ICW4 follows
  OutPort(kPicMasterData, 0x50);            // ICW2
  OutPort(kPicMasterData, 0x04);            // ICW3
  OutPort(kPicMasterData, 0x01);            // ICW4
  EXPECT_EQ(InPort(kPicMasterData), 0x00);  // ICW1 cleared the mask
  Line(3, true);
  EXPECT_EQ(taken, std::vector<int>{0x53});
}

TEST_F(CoreTest, CalendarRoundTrips) {
  // 3723 seconds are 3600 + 2 * 60 + 3, or 01:02:03. The date exists only because 2000, divisible
  // by 400, is a leap year.
  LocalDateTime t = BreakDownLocal((DaysFromCivil(2000, 2, 29) * 86400 + 3723) * kNsPerSecond);
  EXPECT_EQ(t.year, 2000);
  EXPECT_EQ(t.month, 2);
  EXPECT_EQ(t.day, 29);
  EXPECT_EQ(t.weekday, 2);  // a Tuesday
  EXPECT_EQ(t.hour, 1);
  EXPECT_EQ(t.minute, 2);
  EXPECT_EQ(t.second, 3);
}

}  // namespace
}  // namespace pc

namespace pc {
namespace {

struct Thrown {};

TEST(InterruptFrameTest, FlagComesBackWhenAHandlerThrows) {
  ResetMachine();
  SetVector(0x60, AllocateNativeStub([](Regs&) { throw Thrown{}; }));
  EnableInterrupts();
  Regs r;
  EXPECT_THROW(CallInterrupt(0x60, r), Thrown);
  EXPECT_TRUE(InterruptsEnabled());

  SetVector(0x0C, AllocateNativeStub([](Regs&) { throw Thrown{}; }));
  OutPort(kPicMasterData, 0x00);
  TheMachine().pic.SetIrqLevel(4, true);
  EXPECT_THROW(DeliveryPoint(), Thrown);
  EXPECT_TRUE(InterruptsEnabled());
  EXPECT_FALSE(TheCpu().delivering);
}

}  // namespace
}  // namespace pc
