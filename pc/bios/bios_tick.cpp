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

struct BiosTickState : MachinePart {
  int64_t lastTickDay = 0;  // local day of the last sync, for the midnight flag
};

int64_t TimeOfDayNs(int64_t localNs) { return localNs - LocalDayOf(localNs) * kNsPerDay; }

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

}  // namespace

uint32_t TicksForTimeOfDay(int64_t nsSinceMidnight) {
  __int128 t = (__int128(nsSinceMidnight) * kPitHz) / (__int128(kTickDivisor) * kNsPerSecond);
  // 1573040 ticks are 86399.9 s: the last fraction of a day stays on the last tick.
  if (t >= kTicksPerDay) t = kTicksPerDay - 1;
  if (t < 0) t = 0;
  return uint32_t(t);
}

int64_t NextTickEdgeNs() {
  int64_t tod = TimeOfDayNs(LocalTimeNs());
  uint32_t tick = TicksForTimeOfDay(tod);
  int64_t edge;
  if (tick + 1 >= kTicksPerDay) {
    edge = kNsPerDay;
  } else {
    __int128 e = (__int128(tick + 1) * kTickDivisor * kNsPerSecond + kPitHz - 1) / kPitHz;
    edge = int64_t(e);
  }
  return MachineNowNs() + (edge - tod);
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
  auto state = std::make_unique<BiosTickState>();
  int64_t local = LocalTimeNs();
  state->lastTickDay = LocalDayOf(local);
  InstallMachinePart(std::move(state));
  WriteTickCount(TicksForTimeOfDay(TimeOfDayNs(local)));
  WatchReads(kBiosDataStart, kBiosDataSize, BeforeDataAreaRead);
  AddIdleDeadline(NextTickEdgeNs);
}

}  // namespace pc
