// hostcmd_probe COMMAND: a program on the machine that shows a screen of its
// own, starts Z:\LINUX.COM with its own command tail through 4B00h (as a
// command interpreter does, the machine serving LINUX.COM as the door's
// does), shows "Return code N." under its screen, waits for a key and ends
// with the return code as its error level. With HOSTCMD_PROBE_NO_KEY set
// it ends without the key (a headless run's typed keys are the host
// command's input).
#include <cstdlib>
#include <string>

#include "host/run_program.h"
#include "pc/core/interrupts.h"
#include "pc/core/memory.h"
#include "pc/crt/console.h"
#include "pc/dos/dos.h"
#include "pc/runtime/exit.h"

namespace {

constexpr uint8_t kKeyboardInterrupt = 0x16;
constexpr uint8_t kReadKey = 0x00;
constexpr uint8_t kBannerAttr = 0x1E;  // yellow on blue
constexpr int kBannerRow = 3, kResultRow = 22;
// What the probe keeps of its memory for itself; the rest is the child's.
constexpr uint16_t kProbeParagraphs = 0x1000;
// In the probe's own block, behind its PSP.
constexpr uint16_t kNameOffset = 0x0200;
constexpr uint16_t kParamBlockOffset = 0x0240;
constexpr uint16_t kTailOffset = 0x80, kFcb1Offset = 0x5C, kFcb2Offset = 0x6C;
constexpr uint8_t kExecFailed = 254;

// Z:\LINUX.COM through 4B00h with this program's own tail and control
// blocks; 4Dh gives its return code.
uint8_t ExecHostCommand() {
  uint16_t psp = pc::CurrentPsp();
  pc::Regs shrink;
  shrink.ax = 0x4A00;
  shrink.es = psp;
  shrink.bx = kProbeParagraphs;
  pc::MsDos(shrink);
  const char name[] = "Z:\\LINUX.COM";
  pc::CopyToMemory(psp, kNameOffset, name, sizeof name);
  pc::PokeWord(psp, kParamBlockOffset, 0);  // the parent's environment
  pc::PokeFarPtr(psp, kParamBlockOffset + 2, {psp, kTailOffset});
  pc::PokeFarPtr(psp, kParamBlockOffset + 6, {psp, kFcb1Offset});
  pc::PokeFarPtr(psp, kParamBlockOffset + 10, {psp, kFcb2Offset});
  pc::Regs r;
  r.ax = 0x4B00;
  r.ds = r.es = psp;
  r.dx = kNameOffset;
  r.bx = kParamBlockOffset;
  pc::MsDos(r);
  if (r.carry()) return kExecFailed;
  pc::Regs code;
  code.ax = 0x4D00;
  pc::MsDos(code);
  return code.al();
}

void ProbeMain() {
  pc::SetConsoleWindow(1, 1, pc::ScreenColumns(), pc::ScreenRows());
  pc::consoleAttr = kBannerAttr;
  pc::ConsoleGoto(10, kBannerRow);
  pc::ConsoleWrite("THE MACHINE'S OWN SCREEN");
  pc::ConsoleGoto(1, 1);
  uint8_t code = ExecHostCommand();
  pc::ConsoleGoto(10, kResultRow);
  pc::ConsoleWrite("Return code " + std::to_string(code) + ".");
  if (!std::getenv("HOSTCMD_PROBE_NO_KEY")) {
    pc::Regs r;
    r.set_ah(kReadKey);
    pc::CallInterrupt(kKeyboardInterrupt, r);
  }
  pc::Halt(code);
}

}  // namespace

int main(int argc, char** argv, char** envp) {
  return RunOnMachine(
      argc, argv, envp, ProbeMain,
      {.name = "hostcmd_probe", .usage = "", .takesDropFile = false, .servesHostCommand = true});
}
