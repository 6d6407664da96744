// Puts the BIOS in the machine, in the order a power-on self test would.
#include "pc/bios/bios.h"
#include "pc/bios/bios_parts.h"
#include "pc/bios/bios_tick.h"
#include "pc/bios/key_script.h"
#include "pc/bios/keyboard.h"
#include "pc/bios/speaker_ports.h"
#include "pc/bios/video.h"

namespace pc {

void InstallBios() {
  InstallBiosTick();
  InstallSpeaker();
  InstallSystemServices();
  InstallVideo();
  InstallVideoServices();
  InstallKeyboard();
  InstallKeyScript();
}

}  // namespace pc
