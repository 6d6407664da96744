// How the machine's modem is built, as the jumpers of a real one would set
// it: fixed for the run, untouched by ATZ and AT&F.
#pragma once

namespace pc {

struct ModemOptions {
  // The "+++" escape to command mode (S2 the character, above 127 none; S12
  // the guard time). Off, no byte the program sends can take the modem out
  // of online mode: a door echoing a caller's "+++" with pauses around it
  // must not hand the modem to the caller.
  bool escape = false;
};

}  // namespace pc
