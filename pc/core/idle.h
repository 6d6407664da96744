// Where the machine waits: the multitasker calls, and programs that poll
// without anything changing.
#pragma once
#include <cstdint>

namespace pc {

// The host side of the idle point: waits on every attached descriptor until
// input arrives or the timeout passes, and hands what arrived to the devices.
class HostBridge {
 public:
  virtual ~HostBridge() = default;
  virtual void WaitForEvents(int64_t timeoutNs) = 0;
};
void SetHostBridge(HostBridge* bridge);
HostBridge* GetHostBridge();

// Longest single idle wait when nothing is due; keeps the machine
// responsive to things no deadline announces.
constexpr int64_t kMaxIdleNs = 55'000'000;

// The program gives its time slice away: waits until input, the next device
// event or tick edge, or maxWaitNs. A manual clock jumps to that point.
void MachineIdle(int64_t maxWaitNs = kMaxIdleNs);

// A poll without effect (a status read, a tick read). After enough of them
// with nothing changing the machine idles, as a real CPU would spin.
void NotePoll();
// Something changed; the program is making progress.
void NoteProgress();
constexpr int kPollsBeforeIdle = 1000;

}  // namespace pc
