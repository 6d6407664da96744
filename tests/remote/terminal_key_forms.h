// The byte sequences terminals send for Alt-J and Shift-Up: sysop keys that
// no caller may reach, whatever line the bytes come over.
#pragma once
#include <string>
#include <vector>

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

}  // namespace remotetest
