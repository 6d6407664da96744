#include "pc/bios/bios_tick.h"

#include <memory>

#include "pc/bios/bios_data.h"
#include "pc/bios/speaker_ports.h"
#include "pc/core/clock.h"
#include "pc/core/idle.h"
#include "pc/core/machine.h"

namespace pc {

namespace {

constexpr uint32_t kTickDivisor = 65536;  // channel 0 at its full count
constexpr uint32_t kBiosDataStart = Linear(kBiosDataSegment, 0);
constexpr uint32_t kBiosDataSize = 0x100;
constexpr uint32_t kTickCountStart = Linear(kBiosDataSegment, kBdaTickCount);
constexpr uint32_t kTickCountSize = 4;
constexpr int kTimerIrq = 0;
constexpr uint8_t kTimerVector = 0x08;
constexpr uint8_t kUserTickVector = 0x1C;
constexpr uint8_t kNonSpecificEoi = 0x20;
// Where the first edge falls after the program's first look at the count:
// soon enough that a wait for it costs nothing, late enough that the look
// itself still sees the tick before it.
constexpr int64_t kFirstEdgeLeadNs = 100'000;

// A tick of a local day.
struct TickPosition {
  int64_t day = 0;
  uint32_t tick = 0;
};

struct BiosTickState : MachinePart {
  int64_t lastTickDay = 0;  // local day of the last sync, for the midnight flag
  bool phasePlaced = false;
  // The two vectors as the BIOS set them: while they stay so, no tick
  // interrupt is raised.
  FarPtr timerHandler;
  FarPtr userTickHandler;
  IrqLine timerLine{kTimerIrq};
  EventId tickEvent = 0;  // the next edge's interrupt, while one is wanted
  TickPosition nextEdge;
};

int64_t TimeOfDayNs(int64_t localNs) { return localNs - LocalDayOf(localNs) * kNsPerDay; }

TickPosition TickAt(int64_t localNs) {
  int64_t day = LocalDayOf(localNs);
  return TickPosition{day, TicksForTimeOfDay(localNs - day * kNsPerDay)};
}

TickPosition Advanced(TickPosition p, uint32_t ticks) {
  uint64_t tick = uint64_t(p.tick) + ticks;
  p.day += int64_t(tick / kTicksPerDay);
  p.tick = uint32_t(tick % kTicksPerDay);
  return p;
}

// The local time a tick starts at: the first nanosecond that counts it.
int64_t TickStartLocalNs(TickPosition p) {
  __int128 start = (__int128(p.tick) * kTickDivisor * kNsPerSecond + kPitHz - 1) / kPitHz;
  return p.day * kNsPerDay + int64_t(start);
}

void WriteTickCount(uint32_t ticks) {
  SetBdaWord(kBdaTickCount, uint16_t(ticks & 0xFFFF));
  SetBdaWord(uint16_t(kBdaTickCount + 2), uint16_t(ticks >> 16));
}

// The program looks at the data area: the count first catches up with the
// clock, and a look at it counts as a poll.
void BeforeDataAreaRead(MemoryRead kind) {
  SyncBiosTick();
  if (kind == MemoryRead::kTyped) NotePoll();
}

// The program's first look at the count places the tick's phase (real clock
// only): the local time moves on by less than a tick, so that the next edge
// comes kFirstEdgeLeadNs after the look.
void BeforeTickCountRead(MemoryRead) {
  BiosTickState* state = FindMachinePart<BiosTickState>();
  if (!state || state->phasePlaced) return;
  state->phasePlaced = true;
  if (ClockIsManual()) return;
  int64_t local = LocalTimeNs();
  int64_t toEdge = TickStartLocalNs(Advanced(TickAt(local), 1)) - local;
  if (toEdge > kFirstEdgeLeadNs) MoveLocalTimeOn(toEdge - kFirstEdgeLeadNs);
}

bool TickVectorsTaken(const BiosTickState& state) {
  return GetVector(kTimerVector) != state.timerHandler ||
         GetVector(kUserTickVector) != state.userTickHandler;
}

void RaiseTickInterrupt();

void ScheduleTickInterrupt(BiosTickState& state) {
  state.tickEvent =
      ScheduleAt(MachineNsAtLocal(TickStartLocalNs(state.nextEdge)), RaiseTickInterrupt);
}

// A tick edge while someone holds a vector: the timer's output rises, and
// the next edge is set from this one, so that no tick is skipped however
// late the host came back.
void RaiseTickInterrupt() {
  BiosTickState& state = MachinePartOf<BiosTickState>();
  state.tickEvent = 0;
  state.timerLine.Set(false);
  if (!TickVectorsTaken(state)) return;
  state.nextEdge = Advanced(state.nextEdge, 1);
  ScheduleTickInterrupt(state);
  state.timerLine.Set(true);
}

// At every idle point: a vector taken since the last one starts the ticks.
void KeepTickInterrupts() {
  BiosTickState& state = MachinePartOf<BiosTickState>();
  if (state.tickEvent != 0 || !TickVectorsTaken(state)) return;
  state.nextEdge = Advanced(TickAt(LocalTimeNs()), 1);
  ScheduleTickInterrupt(state);
}

// Int 08h: the count brought up to date, the user's tick (int 1Ch), the
// end of the interrupt.
void TimerInterrupt(Regs&) {
  SyncBiosTick();
  Regs user;
  CallInterrupt(kUserTickVector, user);
  OutPort(kPicMasterCommand, kNonSpecificEoi);
}

// Where the idle point ends for the tick: on its next edge, unless the
// program gave its own deadline.
int64_t TickDeadline() { return TheIdle().programDeadlineGiven ? kNoDeadline : NextTickEdgeNs(); }

}  // namespace

uint32_t TicksForTimeOfDay(int64_t nsSinceMidnight) {
  __int128 t = (__int128(nsSinceMidnight) * kPitHz) / (__int128(kTickDivisor) * kNsPerSecond);
  // 1573040 ticks are 86399.9 s: the last fraction of a day stays on the last tick.
  if (t >= kTicksPerDay) t = kTicksPerDay - 1;
  if (t < 0) t = 0;
  return uint32_t(t);
}

int64_t NextTickEdgeNs() { return TickEdgeAfterNs(1); }

int64_t TickEdgeAfterNs(uint32_t ticks) {
  if (ticks == 0) return MachineNowNs();
  return MachineNsAtLocal(TickStartLocalNs(Advanced(TickAt(LocalTimeNs()), ticks)));
}

void SyncBiosTick() {
  BiosTickState* state = FindMachinePart<BiosTickState>();
  if (!state) return;
  int64_t local = LocalTimeNs();
  int64_t day = LocalDayOf(local);
  WriteTickCount(TicksForTimeOfDay(local - day * kNsPerDay));
  if (day > state->lastTickDay) {
    SetBdaByte(kBdaMidnightFlag, 1);
    state->lastTickDay = day;
  }
}

void InstallBiosTick() {
  auto owned = std::make_unique<BiosTickState>();
  int64_t local = LocalTimeNs();
  owned->lastTickDay = LocalDayOf(local);
  BiosTickState& state = InstallMachinePart(std::move(owned));
  WriteTickCount(TicksForTimeOfDay(TimeOfDayNs(local)));
  // The phase is placed before the count is brought up to date for the look.
  WatchReads(kTickCountStart, kTickCountSize, BeforeTickCountRead);
  WatchReads(kBiosDataStart, kBiosDataSize, BeforeDataAreaRead);
  AddIdleDeadline(TickDeadline);
  SetVector(kTimerVector, AllocateNativeStub(TimerInterrupt, "timer tick"));
  state.timerHandler = GetVector(kTimerVector);
  state.userTickHandler = GetVector(kUserTickVector);
  AddIdleHook(KeepTickInterrupts);
}

}  // namespace pc
