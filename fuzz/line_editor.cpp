// The line editor fed any stream of key codes: it must never grow the line
// past its maximum nor write outside the screen, whatever the keys.
#include "doorkit/input/line_editor.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "console/ansi_emulator.h"
#include "doorkit/output/output.h"
#include "doorkit/session.h"
#include "host/drive_host_folder.h"
#include "pc/boot.h"
#include "pc/crt/console.h"

namespace {

const uint8_t* keys = nullptr;
size_t keyCount = 0;
size_t nextKey = 0;

uint8_t FuzzKey() {
  // Past the data the line is finished with Enter.
  if (nextKey >= keyCount) return '\r';
  return keys[nextKey++];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool booted = [] {
    pc::MachineConfig config;
    host::PutHostRootOnDriveC(config);
    config.clock.mode = pc::ClockMode::kManual;
    pc::BootMachine(config);
    pc::InitConsoleRuntime();
    return true;
  }();
  (void)booted;
  if (size < 3) return 0;
  ResetParser();
  ResetDoorSession();
  DoorSession.carrierCheck = false;  // local mode, as the door starts without a caller
  DoorSession.ansiEnabled = true;
  ClearScreen();
  uint8_t max = data[0];
  char fill = static_cast<char>(data[1]);
  bool upper = data[2] & 1;
  keys = data + 3;
  keyCount = size - 3;
  nextKey = 0;
  PString text;
  InputLineFrom(FuzzKey, text, max, false, upper, fill);
  if (text.size() > max) std::abort();
  return 0;
}
