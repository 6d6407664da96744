// The idle point and the poll detector: a program or an interrupt handler
// that polls a device lets the machine's time pass, so that what it waits
// for can happen.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "pc/core/machine.h"

namespace pc {
namespace {

constexpr uint16_t kStatusPort = 0x300;
constexpr uint8_t kReadyBit = 0x01;
constexpr uint8_t kIrq3Vector = 0x0B;
constexpr uint8_t kIrq4Vector = 0x0C;
constexpr uint8_t kEoi = 0x20;
// Far more polls than the detector needs; a handler that reaches it waited
// for nothing.
constexpr int kPollLimit = 100 * kPollsBeforeIdle;

// A status register whose ready bit a device event sets.
struct StatusDevice : IoDevice {
  uint8_t status = 0;
  uint8_t ReadPort(uint16_t) override { return status; }
  void WritePort(uint16_t, uint8_t) override {}
};

class IdleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MachineConfig c;
    c.clock.mode = ClockMode::kManual;
    ResetMachine(c);
    AttachIo(kStatusPort, 1, &device);
    OutPort(kPicMasterData, 0x00);
  }
  StatusDevice device;
};

TEST_F(IdleTest, PollsInsideAnInterruptHandlerLetTheClockRunWithoutInterrupts) {
  struct Seen {
    int polls = 0;
    int64_t readyAtNs = -1;
    bool flagInside = true;
    std::vector<int> taken;
  } seen;
  // IRQ 4's handler polls the device until it is ready, as a driver waits
  // for a transmitter; IRQ 3, of higher priority, is raised meanwhile.
  SetVector(kIrq4Vector, AllocateNativeStub([&](Regs&) {
              seen.taken.push_back(kIrq4Vector);
              while ((InPort(kStatusPort) & kReadyBit) == 0 && seen.polls < kPollLimit) {
                ++seen.polls;
              }
              seen.readyAtNs = MachineNowNs();
              seen.flagInside = InterruptsEnabled();
              ThePicPair().SetIrqLevel(4, false);
              OutPort(kPicMasterCommand, kEoi);
            }));
  SetVector(kIrq3Vector, AllocateNativeStub([&](Regs&) {
              seen.taken.push_back(kIrq3Vector);
              ThePicPair().SetIrqLevel(3, false);
              OutPort(kPicMasterCommand, kEoi);
            }));
  ScheduleAfter(1'000'000, [] { ThePicPair().SetIrqLevel(3, true); });
  ScheduleAfter(2'000'000, [this] { device.status = kReadyBit; });

  ThePicPair().SetIrqLevel(4, true);
  DeliveryPoint();

  EXPECT_LT(seen.polls, kPollLimit) << "the handler's polls never let the clock run";
  EXPECT_EQ(seen.readyAtNs, 2'000'000);  // the clock jumped to the device's event
  EXPECT_FALSE(seen.flagInside);
  // IRQ 3 waited for the handler's return, although due and of higher
  // priority.
  EXPECT_EQ(seen.taken, (std::vector<int>{kIrq4Vector, kIrq3Vector}));
  EXPECT_TRUE(InterruptsEnabled());
}

TEST_F(IdleTest, PollsOnTheMainLineIdleAfterTheirCount) {
  ScheduleAfter(5'000'000, [this] { device.status = kReadyBit; });
  int polls = 0;
  while ((InPort(kStatusPort) & kReadyBit) == 0 && polls < kPollLimit) ++polls;
  EXPECT_EQ(polls, kPollsBeforeIdle);  // one idle reached the event
  EXPECT_EQ(MachineNowNs(), 5'000'000);
}

TEST_F(IdleTest, WaitUntilATimeEndsAlsoFromInsideTheIdlePoint) {
  int64_t endedAt = -1;
  // A device event that itself waits: it runs at the idle point's delivery
  // point, where the idle cannot be entered again.
  ScheduleAfter(1'000'000, [&] {
    IdleUntil(MachineNowNs() + 3'000'000);
    endedAt = MachineNowNs();
  });
  IdleUntil(10'000'000);
  EXPECT_EQ(endedAt, 4'000'000);
  EXPECT_EQ(MachineNowNs(), 10'000'000);
}

// The host came back late: events fell due while the program could not
// take their interrupts. They wait for it, and the machine's time stops at
// the first of them, so that no interrupt is ever late in machine time.
TEST_F(IdleTest, DueEventsWaitUntilTheirInterruptsCanBeTaken) {
  std::vector<int> ran;
  ScheduleAfter(1'000'000, [&] { ran.push_back(1); });
  ScheduleAfter(2'000'000, [&] { ran.push_back(2); });
  DisableInterrupts();
  AdvanceClockNs(10'000'000);
  EXPECT_EQ(MachineNowNs(), 1'000'000) << "time passed an event that has not run";
  InPort(kStatusPort);
  EXPECT_TRUE(ran.empty()) << "a port read with interrupts disabled ran the events";
  EXPECT_EQ(MachineNowNs(), 1'000'000);
  EnableInterrupts();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  EXPECT_EQ(MachineNowNs(), 10'000'000);
}

TEST_F(IdleTest, PortReadsInsideAHandlerRunNoEventsThatAreDue) {
  struct Seen {
    int secondRan = 0;
    int secondRanInside = -1;
    int64_t nowInside = -1;
  } seen;
  SetVector(kIrq4Vector, AllocateNativeStub([&](Regs&) {
              InPort(kStatusPort);
              InPort(kStatusPort);
              seen.secondRanInside = seen.secondRan;
              seen.nowInside = MachineNowNs();
              ThePicPair().SetIrqLevel(4, false);
              OutPort(kPicMasterCommand, kEoi);
            }));
  ScheduleAfter(1'000'000, [] { ThePicPair().SetIrqLevel(4, true); });
  ScheduleAfter(2'000'000, [&] { ++seen.secondRan; });
  AdvanceClockNs(10'000'000);
  DeliveryPoint();
  EXPECT_EQ(seen.secondRanInside, 0) << "the handler's port reads ran an event due after its own";
  EXPECT_EQ(seen.nowInside, 2'000'000);
  EXPECT_EQ(seen.secondRan, 1);
}

// A handler that spins on a device sees the events one at a time, in order,
// and no further than what it waits for.
TEST_F(IdleTest, AHandlerThatSpinsLetsTheEventsRunOneAtATime) {
  std::vector<int> order;
  SetVector(kIrq4Vector, AllocateNativeStub([&](Regs&) {
              // What the handler starts is due one millisecond from its own time.
              ScheduleAfter(1'000'000, [&] {
                order.push_back(0);
                device.status = kReadyBit;
              });
              int polls = 0;
              while ((InPort(kStatusPort) & kReadyBit) == 0 && polls < kPollLimit) ++polls;
              order.push_back(-1);
              ThePicPair().SetIrqLevel(4, false);
              OutPort(kPicMasterCommand, kEoi);
            }));
  ScheduleAfter(1'000'000, [] { ThePicPair().SetIrqLevel(4, true); });
  for (int i = 1; i <= 5; ++i)
    ScheduleAfter(1'000'000 + i * 400'000, [&order, i] { order.push_back(i); });
  AdvanceClockNs(20'000'000);
  DeliveryPoint();
  // The handler starts at 1.4 ms, as late as time can be while the event due
  // then has not run, so its own is due at 2.4 ms: the events at 1.4, 1.8
  // and 2.2 ms run while it spins, the rest only after it returned.
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 0, -1, 4, 5}));
}

// A host whose look at its descriptors finds input, once.
struct HostWithInput : HostBridge {
  int looks = 0;
  bool input = false;
  void WaitForEvents(int64_t) override {
    ++looks;
    if (!input) return;
    input = false;
    NoteArrival();
  }
};

// A wait to the program's deadline sleeps through however long it is, but
// does not start while something came since the last wait began: the
// second of two releases in a row does not sleep past what the first
// brought.
TEST_F(IdleTest, AWaitToADeadlineLooksFirstAtWhatCame) {
  constexpr int64_t kDeadlineNs = 3600 * kNsPerSecond;
  HostWithInput host;
  struct Case {
    const char* what;
    std::function<void()> bring;
    // Releases that return at once before one sleeps: what came before the
    // wait began is looked at once; what the wait's own look finds ends
    // that wait and is looked at by the next.
    int shortIdles;
  } cases[] = {
      {"nothing", [] {}, 0},
      {"an arrival", [] { NoteArrival(); }, 1},
      {"a device event",
       [] {
         ScheduleAt(MachineNowNs(), [] {});
         DeliveryPoint();
       },
       1},
      {"an interrupt",
       [] {
         SetVector(kIrq4Vector, AllocateNativeStub([](Regs&) {
                     ThePicPair().SetIrqLevel(4, false);
                     OutPort(kPicMasterCommand, kEoi);
                   }));
         ThePicPair().SetIrqLevel(4, true);
       },
       1},
      {"host input in the wait's own look", [&host] { host.input = true; }, 2},
  };
  for (const Case& c : cases) {
    SetUp();
    SetHostBridge(&host);
    MachineIdleToDeadline(MachineNowNs());  // the last wait began here
    int64_t start = MachineNowNs();
    c.bring();
    for (int i = 0; i < c.shortIdles; ++i) {
      MachineIdleToDeadline(start + kDeadlineNs);
      EXPECT_EQ(MachineNowNs(), start) << c.what << " " << i;
    }
    MachineIdleToDeadline(start + kDeadlineNs);
    EXPECT_EQ(MachineNowNs(), start + kDeadlineNs) << c.what;
    SetHostBridge(nullptr);
  }
}

struct ProgramEnded {};

// A program may end from inside the idle point (a stop request taken at its
// delivery point); a later idle point still waits.
TEST_F(IdleTest, IdleWorksAgainAfterTheProgramEndedFromInsideIt) {
  ScheduleAfter(0, [] { throw ProgramEnded{}; });
  EXPECT_THROW(MachineIdle(), ProgramEnded);
  ScheduleAfter(2'000'000, [] {});
  MachineIdle();
  EXPECT_EQ(MachineNowNs(), 2'000'000);
}

// The host side of the idle point: what happened by the time it was asked
// to wait, and for how long.
struct WaitRecorder : HostBridge {
  std::function<void()> atWait;
  std::vector<int64_t> asked;
  void WaitForEvents(int64_t timeoutNs) override {
    asked.push_back(timeoutNs);
    if (atWait) atWait();
  }
};

// On the real clock, slowed so that a millisecond of machine time is a
// second of host time: the host's own delays never reach the events' times.
class RunAheadTest : public ::testing::Test {
 protected:
  static constexpr double kSlowRate = 0.001;
  void SetUp() override {
    MachineConfig c;
    c.clock.rate = kSlowRate;
    ResetMachine(c);
    OutPort(kPicMasterData, 0x00);
    SetHostBridge(&host);
    base = ClockReadingNs();
  }
  void TearDown() override { SetHostBridge(nullptr); }
  WaitRecorder host;
  int64_t base = 0;
};

// Events that may run ahead of the clock run while the program idles,
// before the host waits: each at its own machine time, with the interrupt
// it raised taken before the next one; an event that must wait for the
// clock stops them, and the host waits for it.
TEST_F(RunAheadTest, EventsRunAheadInOrderWithTheirInterruptsUntilOneMustWait) {
  std::vector<std::pair<int, int64_t>> seen;  // (event or -1 the handler, machine time)
  SetVector(kIrq4Vector, AllocateNativeStub([&](Regs&) {
              seen.push_back({-1, MachineNowNs()});
              ThePicPair().SetIrqLevel(4, false);
              OutPort(kPicMasterCommand, kEoi);
            }));
  for (int i = 1; i <= 3; ++i) {
    int64_t at = base + i * 1'000'000;
    LetEventRunAhead(ScheduleAt(at, [&seen, i] {
      seen.push_back({i, MachineNowNs()});
      ThePicPair().SetIrqLevel(4, true);
    }));
  }
  const int64_t onTimeAt = base + 5'000'000;
  bool onTimeRan = false;
  ScheduleAt(onTimeAt, [&] { onTimeRan = true; });
  LetEventRunAhead(ScheduleAt(base + 6'000'000, [&] { seen.push_back({6, MachineNowNs()}); }));

  size_t seenAtWait = 0;
  int64_t nowAtWait = 0;
  host.atWait = [&] {
    seenAtWait = seen.size();
    nowAtWait = MachineNowNs();
  };
  MachineIdle(20'000'000);

  const std::vector<std::pair<int, int64_t>> expected = {
      {1, base + 1'000'000},  {-1, base + 1'000'000}, {2, base + 2'000'000},
      {-1, base + 2'000'000}, {3, base + 3'000'000},  {-1, base + 3'000'000}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(seenAtWait, expected.size()) << "they ran only after the host's wait";
  EXPECT_FALSE(onTimeRan);
  EXPECT_EQ(nowAtWait, base + 3'000'000) << "the machine's time stands at the last";
  ASSERT_EQ(host.asked.size(), 1u);
  // Until the event that must wait for the clock: under 5 ms of machine time.
  EXPECT_GT(host.asked[0], 0);
  EXPECT_LE(host.asked[0], int64_t(5'000'000 / kSlowRate));
  EXPECT_GE(MachineNowNs(), base + 3'000'000) << "time fell back";
}

// With nothing to run ahead the host waits for what is next, the whole way
// (on the clock at its own rate, where the time it takes to look matters).
TEST_F(RunAheadTest, WithNothingAheadTheHostWaitsUntilWhatIsNext) {
  constexpr int64_t kSecond = 1'000'000'000;
  MachineConfig c;
  ResetMachine(c);
  SetHostBridge(&host);
  ScheduleAt(ClockReadingNs() + kSecond, [] {});
  MachineIdle(2 * kSecond);
  ASSERT_EQ(host.asked.size(), 1u);
  EXPECT_GT(host.asked[0], kSecond / 2);
  EXPECT_LE(host.asked[0], kSecond);
}

// No further than the horizon ahead of the clock: beyond it an event waits
// for the host to come back.
TEST_F(RunAheadTest, NothingRunsFurtherAheadThanTheHorizon) {
  bool ran = false;
  LetEventRunAhead(ScheduleAt(base + kRunAheadNs + 1'000'000, [&] { ran = true; }));
  host.atWait = [&] { EXPECT_FALSE(ran); };
  MachineIdle(100'000'000);
  EXPECT_FALSE(ran);
  ASSERT_EQ(host.asked.size(), 1u);
  EXPECT_GT(host.asked[0], int64_t(kRunAheadNs / kSlowRate / 2));
}

}  // namespace
}  // namespace pc
