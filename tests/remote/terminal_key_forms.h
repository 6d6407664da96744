// The byte sequences terminals send for Alt-J and Shift-Up: sysop keys that
// no caller may reach, whatever line the bytes come over.
#pragma once
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/remote/door_process.h"

namespace remotetest {

// Esc before the key, the eighth bit, xterm's modifier parameters,
// modifyOtherKeys, CSI u (with kitty's event type too), rxvt's and SS3
// forms. Esc before Up comes last: to the door it is an Esc, which ends
// the wall's line editor, so the forms before it all reach the editor.
inline const std::vector<std::string> kAltJAndShiftUp = {
    "\x1bj",          "\x1bJ",         "\xea",      "\x1b[106;3u", "\x1b[74;4u", "\x1b[106;3:1u",
    "\x1b[27;3;106~", "\x1b[27;4;74~", "\x1b[1;2A", "\x1b[1;2:1A", "\x1b[1;10A", "\x1b[a",
    "\x1bO2A",        "\x1bOa",        "\x1b[2A",   "\x1b[1;4A",   "\x1b[A",     "\x1b\x1b[A",
};

// Sends the forms to the door's line editor at its prompt, each on its own
// (after the time an Esc alone takes), and before the last shows that the
// editor still takes keys: Home, then a word over the start of the line
// the others filled, echoed. False when a send fails or the echo does not
// come.
inline bool SendEveryForm(CallerScreen& caller) {
  constexpr auto kAfterEach = std::chrono::milliseconds(100);
  for (const std::string& keys : kAltJAndShiftUp) {
    if (&keys == &kAltJAndShiftUp.back()) {
      if (!caller.Send("\x1b[H")) return false;
      std::this_thread::sleep_for(kAfterEach);
      if (!caller.Send("still here") || !caller.WaitFor("still here")) return false;
    }
    if (!caller.Send(keys)) return false;
    std::this_thread::sleep_for(kAfterEach);
  }
  return true;
}

}  // namespace remotetest
