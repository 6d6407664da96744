// hostcmd_probe COMMAND: a program on the machine that shows a screen of its
// own, runs LINUX.COM's main with its command tail (as 4B00h would start
// it), shows "Return code N." under its screen, waits for a key and ends
// with the return code as its error level. With HOSTCMD_PROBE_NO_KEY set
// it ends without the key (a headless run's typed keys are the host
// command's input).
#include <cstdlib>
#include <string>

#include "host/host_command.h"
#include "host/run_program.h"
#include "pc/core/interrupts.h"
#include "pc/crt/console.h"
#include "pc/dos/dos.h"
#include "pc/runtime/exit.h"

namespace {

constexpr uint8_t kKeyboardInterrupt = 0x16;
constexpr uint8_t kReadKey = 0x00;
constexpr uint8_t kBannerAttr = 0x1E;  // yellow on blue
constexpr int kBannerRow = 3, kResultRow = 22;

void ProbeMain() {
  pc::SetConsoleWindow(1, 1, pc::ScreenColumns(), pc::ScreenRows());
  pc::consoleAttr = kBannerAttr;
  pc::ConsoleGoto(10, kBannerRow);
  pc::ConsoleWrite("THE MACHINE'S OWN SCREEN");
  pc::ConsoleGoto(1, 1);
  uint8_t code = host::HostCommandMain(pc::CurrentPsp());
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

int main(int argc, char** argv, char** envp) { return RunOnMachine(argc, argv, envp, ProbeMain); }
