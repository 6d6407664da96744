// The other local output services: the DOS fast console output and the
// switch back to the internal emulator.
#include "console/shared_text_file.h"
#include "doorkit/output/output.h"
#include "doorkit/session.h"
#include "pc/core/interrupts.h"
#include "pc/runtime/text_file.h"

namespace {
constexpr uint8_t kFastConsoleOutput = 0x29;
}  // namespace

void WriteDosConsole(uint8_t ch) {
  pc::Regs regs;
  regs.set_al(ch);
  pc::CallInterrupt(kFastConsoleOutput, regs);
}

void SelectInternalEmulator() {
  DoorSession.localOutputMode = kLocalOutputEmulator;
  if (TextFileState(DoorSession.consoleFile) > kTextStateClosed) pc::Close(DoorSession.consoleFile);
}
