// Typing the configured key script: one key each time the program waits on
// an empty buffer, pauses measured on the machine clock.
#include <memory>

#include "pc/bios/key_script.h"
#include "pc/bios/keyboard.h"
#include "pc/core/idle.h"
#include "pc/core/machine.h"
#include "pc/core/scheduler.h"

namespace pc {

namespace {

constexpr int64_t kNotWaiting = -1;

struct KeyScriptState : MachinePart {
  std::vector<KeyScriptStep> steps;
  size_t next = 0;
  int64_t waitUntilNs = kNotWaiting;
  std::string error;
};

const std::string& NoError() {
  static const std::string none;
  return none;
}

}  // namespace

void InstallKeyScript() {
  auto state = std::make_unique<KeyScriptState>();
  state->error = ParseKeyScript(TheMachine().config.keyScript, state->steps);
  bool any = !state->steps.empty();
  InstallMachinePart(std::move(state));
  if (!any) return;
  AddIdleHook([] { FeedKeyScript(); });
  AddIdleDeadline([] {
    KeyScriptState& s = MachinePartOf<KeyScriptState>();
    return s.waitUntilNs == kNotWaiting ? kNoDeadline : s.waitUntilNs;
  });
}

const std::string& KeyScriptError() {
  KeyScriptState* s = FindMachinePart<KeyScriptState>();
  return s ? s->error : NoError();
}

bool FeedKeyScript() {
  KeyScriptState* s = FindMachinePart<KeyScriptState>();
  if (!s || s->next >= s->steps.size() || !KeyBufferEmpty()) return false;
  // A pause starts when the program first waits after the key before it.
  while (s->next < s->steps.size() && s->steps[s->next].isWait) {
    int64_t now = MachineNowNs();
    if (s->waitUntilNs == kNotWaiting) s->waitUntilNs = now + s->steps[s->next].waitNs;
    if (now < s->waitUntilNs) return false;
    s->waitUntilNs = kNotWaiting;
    ++s->next;
  }
  if (s->next >= s->steps.size()) return false;
  KeyboardInterrupt(s->steps[s->next++].stroke);
  // Typed at the idle point, not by an interrupt: the wait about to begin
  // must not sleep past it.
  NoteArrival();
  return true;
}

}  // namespace pc
