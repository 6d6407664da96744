// The PC speaker: timer channel 2 (ports 42h/43h) and the speaker gate and
// data bits of port 61h. A tone sounds while both bits are set, at the PIT
// rate divided by channel 2's divisor.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace pc {

struct ToneEvent {
  int64_t atNs;  // machine time
  uint32_t hz;   // the programmed frequency (also on an "off" event)
  bool on;
};
const std::vector<ToneEvent>& ToneLog();  // every tone since the machine started
// The host may sound them; set after InstallBios (a new machine has no
// listener). SetToneListener replaces every listener (nullptr: none);
// AddToneListener adds one beside those there (the sysop's terminal and its
// watchers each ring their own bell).
void SetToneListener(std::function<void(const ToneEvent&)>);
void AddToneListener(std::function<void(const ToneEvent&)>);

}  // namespace pc
