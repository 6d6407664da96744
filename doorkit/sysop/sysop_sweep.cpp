// The kill flag's sweep on the PC speaker: timer channel 2 reloaded at every
// step while the speaker gate of port 61h stays open.
#include "base/timers.h"
#include "console/speaker.h"
#include "doorkit/sysop/sysop_actions.h"

namespace {
constexpr uint16_t kStepMs = 1;
}  // namespace

void SweepSpeaker(uint32_t fromHz, uint32_t toHz) {
  int step = fromHz <= toHz ? 1 : -1;
  for (uint32_t hz = fromHz;; hz += step) {
    SpeakerOn(hz);
    DelayMs(kStepMs);
    if (hz == toHz) break;
  }
  SpeakerOff();
}
