// The key script (VPC_KEYS): keystrokes typed on the local keyboard by the
// machine itself, one whenever the program waits for a key and the buffer is
// empty.
//
//   text        each character is typed as it stands ("{{" types "{")
//   {Name}      Enter Esc Bksp Tab Left Right Up Down Home End PgUp PgDn Ins
//               Del F1..F12, or a single character, after any of the
//               prefixes Shift- Ctrl- Alt- ({Shift-Up}, {Alt-C}, {Ctrl-A});
//               {Ctrl-Break} is the break key
//   {Wait:S}    a pause of S machine seconds (S may have a fraction) before
//               the next key
//
// Names and prefixes are compared without regard to case. A script that does
// not parse is not typed at all; the error text says what is wrong and where.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/bios/keys.h"

namespace pc {

struct KeyScriptStep {
  bool isWait = false;
  KeyStroke stroke;    // when not a wait
  int64_t waitNs = 0;  // when a wait
};

// Empty on success; otherwise a message such as
// "key script: unknown key name {Foo} at position 4".
std::string ParseKeyScript(std::string_view text, std::vector<KeyScriptStep>& steps);

// Machine side: parses TheMachine().config.keyScript and hooks the feeder on
// the idle point and the machine's deadlines.
void InstallKeyScript();
// Why the configured script is not typed; empty when it parsed.
const std::string& KeyScriptError();
// One key into the empty buffer, when the script has one due. Called where
// the program waits for a key.
bool FeedKeyScript();

// The longest pause {Wait:S} accepts: a day.
constexpr double kMaxKeyScriptWaitSeconds = 86400.0;

}  // namespace pc
