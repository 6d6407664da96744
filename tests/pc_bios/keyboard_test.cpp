// The keyboard buffer at 0040:001E as the keyboard interrupt fills it and
// int 16h empties it.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "bios_fixture.h"
#include "pc/bios/keys.h"
#include "pc/bios/speaker.h"
#include "pc/core/scheduler.h"

namespace pc {
namespace {

constexpr uint16_t kHead = 0x1A, kTail = 0x1C, kBufferStart = 0x1E, kBufferEnd = 0x3E;

class KeyboardTest : public BiosTest {
 protected:
  static void Type(uint8_t ch, uint8_t mods = 0) {
    QueueKeyStroke(StrokeForChar(ch, mods));
    DeliveryPoint();
  }
  static void Press(PcKey key, uint8_t mods = 0) {
    QueueKeyStroke(StrokeForKey(key, mods));
    DeliveryPoint();
  }
  // int 16h 01h: the waiting word, or -1 when none.
  static int Peek(uint8_t function = 0x01) {
    Regs r = Int(0x16, uint16_t(function << 8));
    return r.zero() ? -1 : r.ax;
  }
  static uint16_t Read(uint8_t function = 0x00) { return Int(0x16, uint16_t(function << 8)).ax; }
  static bool ShiftDown() { return Bda(0x17) & 0x03; }
};

TEST_F(KeyboardTest, DataAreaDescribesAnEmptyBuffer) {
  EXPECT_EQ(BdaW(0x80), kBufferStart);
  EXPECT_EQ(BdaW(0x82), kBufferEnd);
  EXPECT_EQ(BdaW(kHead), kBufferStart);
  EXPECT_EQ(BdaW(kTail), kBufferStart);
  EXPECT_EQ(Peek(), -1);
}

TEST_F(KeyboardTest, KeysAreStoredAsScanAndCharacterWords) {
  Type('a');
  Press(PcKey::kF1);
  EXPECT_EQ(BdaW(kBufferStart), 0x1E61);
  EXPECT_EQ(BdaW(kBufferStart + 2), 0x3B00);
  EXPECT_EQ(BdaW(kTail), kBufferStart + 4);
  EXPECT_EQ(Peek(), 0x1E61);
  EXPECT_EQ(Read(), 0x1E61);
  EXPECT_EQ(Read(), 0x3B00);
  EXPECT_EQ(BdaW(kHead), kBufferStart + 4);
  EXPECT_EQ(Peek(), -1);
}

TEST_F(KeyboardTest, FullBufferBeepsAndDropsTheKey) {
  for (int i = 0; i < 15; ++i) Type(uint8_t('a' + i));
  EXPECT_TRUE(ToneLog().empty());
  Type('z');
  ASSERT_EQ(ToneLog().size(), 1u);
  EXPECT_TRUE(ToneLog()[0].on);
  EXPECT_EQ(BdaW(kTail), kBufferEnd - 2);  // one word stays free
  for (int i = 0; i < 15; ++i) EXPECT_EQ(Read() & 0xFF, 'a' + i);
  EXPECT_EQ(Peek(), -1);  // the 'z' was dropped
  // The beep ends on its own.
  AdvanceClockNs(kNsPerSecond);
  RunDueEvents();
  ASSERT_EQ(ToneLog().size(), 2u);
  EXPECT_FALSE(ToneLog()[1].on);
}

TEST_F(KeyboardTest, PointersWrapAtTheBufferEnd) {
  for (int i = 0; i < 10; ++i) Type('x');
  for (int i = 0; i < 10; ++i) Read();
  EXPECT_EQ(BdaW(kHead), kBufferStart + 20);
  for (int i = 0; i < 8; ++i) Type(uint8_t('0' + i));
  // Six words reach the end, the last two wrap to the start.
  EXPECT_EQ(BdaW(kTail), kBufferStart + 4);
  EXPECT_EQ(BdaW(kBufferStart) & 0xFF, '6');
  EXPECT_EQ(BdaW(kBufferStart + 2) & 0xFF, '7');
  std::vector<int> got;
  while (Peek() >= 0) got.push_back(Read() & 0xFF);
  EXPECT_EQ(got, (std::vector<int>{'0', '1', '2', '3', '4', '5', '6', '7'}));
  EXPECT_EQ(BdaW(kHead), BdaW(kTail));
}

TEST_F(KeyboardTest, FlushByCopyingTailToHeadEmptiesTheBuffer) {
  for (int i = 0; i < 12; ++i) Type('k'), Read();  // move the pointers round
  Type('1');
  Type('2');
  {
    InterruptGuard guard;
    SetBdaW(kHead, BdaW(kTail));
  }
  EXPECT_EQ(Peek(), -1);
  Type('3');
  EXPECT_EQ(Read() & 0xFF, '3');
}

TEST_F(KeyboardTest, PointersOutsideTheBufferEmptyItInsteadOfWritingElsewhere) {
  SetBdaW(kTail, 0x0100);
  Type('q');
  EXPECT_EQ(BdaW(kHead), kBufferStart);
  EXPECT_EQ(BdaW(kTail), kBufferStart + 2);
  EXPECT_EQ(Bda(0x100), 0);
  EXPECT_EQ(Read(), 0x1071);
}

TEST_F(KeyboardTest, KeysWaitForInterruptsAndTheKeyboardIrq) {
  DisableInterrupts();
  QueueKeyStroke(StrokeForChar('w', 0));
  DeliveryPoint();
  EXPECT_EQ(BdaW(kTail), kBufferStart);
  EnableInterrupts();
  EXPECT_EQ(BdaW(kTail), kBufferStart + 2);
  // Masking IRQ 1 at the interrupt controller holds keys off as well.
  uint8_t mask = InPort(0x21);
  OutPort(0x21, mask | 0x02);
  QueueKeyStroke(StrokeForChar('w', 0));
  DeliveryPoint();
  EXPECT_EQ(BdaW(kTail), kBufferStart + 2);
  OutPort(0x21, mask);
  EXPECT_EQ(BdaW(kTail), kBufferStart + 4);
}

TEST_F(KeyboardTest, ShiftFlagsFollowTheKeyTheProgramHasJustRead) {
  Press(PcKey::kUp, kModShift);
  Press(PcKey::kUp);  // typed ahead, without shift
  EXPECT_EQ(Read(), 0x4800);
  EXPECT_TRUE(ShiftDown());
  EXPECT_EQ(Int(0x16, 0x0200).al() & 0x03, 0x02);
  EXPECT_EQ(Read(), 0x4800);
  EXPECT_FALSE(ShiftDown());
  // Shift-Up read last: still down until the program finds the buffer empty.
  Press(PcKey::kUp, kModShift);
  Read();
  EXPECT_TRUE(ShiftDown());
  EXPECT_EQ(Peek(), -1);
  EXPECT_FALSE(ShiftDown());
}

TEST_F(KeyboardTest, CtrlAndAltShowInBothFlagBytes) {
  Type('c', kModAlt);
  EXPECT_EQ(Read(), 0x2E00);
  EXPECT_EQ(Bda(0x17) & 0x0F, 0x08);
  EXPECT_EQ(Bda(0x18) & 0x03, 0x02);
  Regs r = Int(0x16, 0x1200);
  EXPECT_EQ(r.al() & 0x0F, 0x08);
  EXPECT_EQ(r.ah() & 0x03, 0x02);
}

TEST_F(KeyboardTest, EnhancedKeysCharacterReadsAsZeroForTheOldFunctions) {
  QueueKeyStroke(KeyStroke{0xE0, 0x48, 0, false});  // the grey Up key
  QueueKeyStroke(KeyStroke{0xE0, 0x00, 0, false});  // character E0h typed on the pad
  DeliveryPoint();
  EXPECT_EQ(Peek(0x01), 0x4800);
  EXPECT_EQ(Peek(0x11), 0x48E0);
  EXPECT_EQ(Read(0x10), 0x48E0);
  EXPECT_EQ(Read(0x00), 0x00E0);
  QueueKeyStroke(KeyStroke{0xE0, 0x48, 0, false});
  DeliveryPoint();
  EXPECT_EQ(Read(0x00), 0x4800);
}

TEST_F(KeyboardTest, ReadWaitsIdlingUntilAKeyArrives) {
  ScheduleAfter(3 * kNsPerSecond, [] { QueueKeyStroke(StrokeForChar('q', 0)); });
  EXPECT_EQ(Read(), 0x1071);
  EXPECT_GE(MachineNowNs(), 3 * kNsPerSecond);
  EXPECT_LT(MachineNowNs(), 3 * kNsPerSecond + kMaxIdleNs);
}

// Blocked in int 16h the program cannot look at the tick: its wait sleeps
// through the ticks to the key, one wait for ten minutes (on every tick
// that would be 10923 waits).
TEST_F(KeyboardTest, ReadSleepsThroughTheTicksToTheKey) {
  struct CountingHost : HostBridge {
    int waits = 0;
    void WaitForEvents(int64_t) override { ++waits; }
  } host;
  SetHostBridge(&host);
  ScheduleAfter(600 * kNsPerSecond, [] { QueueKeyStroke(StrokeForChar('q', 0)); });
  EXPECT_EQ(Read(), 0x1071);
  EXPECT_EQ(MachineNowNs(), 600 * kNsPerSecond);
  EXPECT_LE(host.waits, 3);
  SetHostBridge(nullptr);
}

TEST_F(KeyboardTest, PollingAnEmptyBufferIdlesTheMachine) {
  for (int i = 0; i < kPollsBeforeIdle; ++i) Peek();
  EXPECT_GT(MachineNowNs(), 0);  // the manual clock moved on at the idle point
}

TEST_F(KeyboardTest, CtrlBreakEmptiesTheBufferSetsTheFlagAndCallsInt1B) {
  int calls = 0;
  SetVector(0x1B, AllocateNativeStub([&calls](Regs&) { ++calls; }));
  Type('a');
  Type('b');
  QueueKeyStroke(CtrlBreakStroke());
  DeliveryPoint();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(Bda(0x71) & 0x80, 0x80);
  EXPECT_EQ(Peek(), 0x0000);
  EXPECT_EQ(Read(), 0x0000);
  EXPECT_EQ(Peek(), -1);
}

TEST_F(KeyboardTest, BreakHandlerThatEndsTheProgramLeavesTheKeyboardWorking) {
  SetVector(0x1B, AllocateNativeStub([](Regs&) { throw std::runtime_error("ended"); }));
  QueueKeyStroke(CtrlBreakStroke());
  EXPECT_THROW(DeliveryPoint(), std::runtime_error);
  ASSERT_TRUE(InterruptsEnabled());
  SetVector(0x1B, AllocateNativeStub([](Regs&) {}));
  Type('n');
  ASSERT_EQ(Peek(), 0x316E);
}

TEST_F(KeyboardTest, StoreKeystrokeFunction) {
  EXPECT_EQ(Int(0x16, 0x0500, 0, 0x2F76).al(), 0);
  EXPECT_EQ(Read(), 0x2F76);
  for (int i = 0; i < 15; ++i) Int(0x16, 0x0500, 0, 0x1E61);
  EXPECT_EQ(Int(0x16, 0x0500, 0, 0x1E61).al(), 1);
}

}  // namespace
}  // namespace pc
