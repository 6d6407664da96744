// Timer channel 2 and port 61h: the speaker sounds while the timer gate and
// the speaker data bit are both set. Channels 0 and 1 only answer reads with
// a count that runs down on the machine clock.
#include "pc/bios/speaker.h"

#include <memory>

#include "pc/bios/speaker_ports.h"
#include "pc/core/clock.h"
#include "pc/core/io_bus.h"
#include "pc/core/machine.h"
#include "pc/core/scheduler.h"

namespace pc {

namespace {

constexpr uint32_t kFullCount = 0x10000;  // a divisor of 0 counts 65536
constexpr int kPitChannels = 3;

struct PitCounter {
  uint8_t access = kPitAccessLowHigh;
  uint8_t mode = 3;
  uint32_t divisor = kFullCount;
  uint8_t lowByte = 0;
  bool writeHighNext = false;
  bool readHighNext = false;
  bool latched = false;
  uint16_t latch = 0;
  int64_t loadedAtNs = 0;
};

uint16_t CurrentCount(const PitCounter& c) {
  int64_t elapsed = MachineNowNs() - c.loadedAtNs;
  int64_t pulses = int64_t((__int128(elapsed) * kPitHz) / kNsPerSecond);
  return uint16_t(c.divisor - uint32_t(pulses % c.divisor));
}

struct Speaker : MachinePart, IoDevice {
  PitCounter counters[kPitChannels];
  uint8_t portB = 0;
  bool refreshToggle = false;
  bool toneOn = false;
  uint32_t toneHz = 0;
  std::vector<ToneEvent> log;
  std::vector<std::function<void(const ToneEvent&)>> listeners;

  uint32_t Channel2Hz() const {
    uint32_t d = counters[2].divisor;
    return uint32_t((kPitHz + d / 2) / d);
  }

  // Records a change of what the speaker sounds.
  void Update() {
    bool on = (portB & kPortBSpeakerBits) == kPortBSpeakerBits;
    uint32_t hz = Channel2Hz();
    if (on == toneOn && (hz == toneHz || !on)) return;
    toneOn = on;
    toneHz = hz;
    ToneEvent e{MachineNowNs(), hz, on};
    log.push_back(e);
    for (size_t i = 0; i < listeners.size(); ++i) listeners[i](e);
  }

  void WriteControl(uint8_t value) {
    uint8_t select = value >> kPitSelectShift;
    if (select == kPitSelectReadBack) return;  // the AT's timer has no read-back
    PitCounter& c = counters[select];
    uint8_t access = (value >> kPitAccessShift) & 0x03;
    if (access == kPitAccessLatch) {
      if (!c.latched) {
        c.latch = CurrentCount(c);
        c.latched = true;
        c.readHighNext = false;
      }
      return;
    }
    c.access = access;
    c.mode = (value >> kPitModeShift) & kPitModeMask;
    c.writeHighNext = false;
    c.readHighNext = false;
  }

  void Load(PitCounter& c, uint32_t value) {
    c.divisor = value == 0 ? kFullCount : value;
    c.loadedAtNs = MachineNowNs();
  }

  void WriteCounter(int channel, uint8_t value) {
    PitCounter& c = counters[channel];
    switch (c.access) {
      case kPitAccessLow:
        Load(c, value);
        break;
      case kPitAccessHigh:
        Load(c, uint32_t(value) << 8);
        break;
      default:
        if (!c.writeHighNext) {
          c.lowByte = value;
          c.writeHighNext = true;
          return;
        }
        c.writeHighNext = false;
        Load(c, uint32_t(value) << 8 | c.lowByte);
        break;
    }
    if (channel == 2) Update();
  }

  uint8_t ReadCounter(int channel) {
    PitCounter& c = counters[channel];
    uint16_t count = c.latched ? c.latch : CurrentCount(c);
    bool high = c.access == kPitAccessHigh || (c.access == kPitAccessLowHigh && c.readHighNext);
    if (c.access == kPitAccessLowHigh) c.readHighNext = !c.readHighNext;
    if (c.access != kPitAccessLowHigh || !c.readHighNext) c.latched = false;
    return high ? uint8_t(count >> 8) : uint8_t(count & 0xFF);
  }

  // Channel 2's output in square-wave mode: high for the first half of
  // each period.
  bool Timer2Out() {
    const PitCounter& c = counters[2];
    if (!(portB & kPortBTimer2Gate)) return true;
    return CurrentCount(c) > c.divisor / 2;
  }

  uint8_t ReadPort(uint16_t port) override {
    if (port == kSystemControlB) {
      // Programs time short waits on the refresh bit, which flips at every look.
      refreshToggle = !refreshToggle;
      uint8_t v = portB & kPortBWritableMask;
      if (refreshToggle) v |= kPortBRefreshToggle;
      if (Timer2Out()) v |= kPortBTimer2Out;
      return v;
    }
    if (port == kPitControl) return kFloatingBus;
    return ReadCounter(port - kPitChannel0);
  }

  void WritePort(uint16_t port, uint8_t value) override {
    if (port == kSystemControlB) {
      portB = value & kPortBWritableMask;
      Update();
    } else if (port == kPitControl) {
      WriteControl(value);
    } else {
      WriteCounter(port - kPitChannel0, value);
    }
  }
};

struct BeepState : MachinePart {
  EventId offEvent = 0;
  bool pending = false;
};

const std::vector<ToneEvent>& EmptyLog() {
  static const std::vector<ToneEvent> empty;
  return empty;
}

}  // namespace

void InstallSpeaker() {
  Speaker& s = InstallMachinePart(std::make_unique<Speaker>());
  InstallMachinePart(std::make_unique<BeepState>());
  for (PitCounter& c : s.counters) c.loadedAtNs = MachineNowNs();
  AttachIo(kPitChannel0, 4, &s);
  AttachIo(kSystemControlB, 1, &s);
}

const std::vector<ToneEvent>& ToneLog() {
  Speaker* s = FindMachinePart<Speaker>();
  return s ? s->log : EmptyLog();
}

void SetToneListener(std::function<void(const ToneEvent&)> listener) {
  Speaker* s = FindMachinePart<Speaker>();
  if (!s) return;
  s->listeners.clear();
  if (listener) s->listeners.push_back(std::move(listener));
}

void AddToneListener(std::function<void(const ToneEvent&)> listener) {
  if (Speaker* s = FindMachinePart<Speaker>()) s->listeners.push_back(std::move(listener));
}

void BiosBeep(uint32_t hz, int64_t durationNs) {
  if (hz == 0) return;
  BeepState& b = MachinePartOf<BeepState>();
  if (b.pending) CancelEvent(b.offEvent);
  uint32_t divisor = uint32_t(kPitHz / hz);
  OutPort(kPitControl, kPitChannel2SquareWave);
  OutPort(kPitChannel2, uint8_t(divisor & 0xFF));
  OutPort(kPitChannel2, uint8_t(divisor >> 8));
  OutPort(kSystemControlB, InPort(kSystemControlB) | kPortBSpeakerBits);
  b.pending = true;
  b.offEvent = ScheduleAfter(durationNs, [] {
    MachinePartOf<BeepState>().pending = false;
    OutPort(kSystemControlB, InPort(kSystemControlB) & ~kPortBSpeakerBits & kPortBWritableMask);
  });
}

}  // namespace pc
