// watch_probe: a program on the machine for the watch socket's tests. It
// writes numbered lines ("Line 1", "Line 2", ...) as fast as it can, the
// screen scrolling, until a key is pressed; then it rings the bell, shows
// "Stopped at line N.", waits for another key and ends with error level 7.
#include <string>

#include "host/run_program.h"
#include "pc/core/interrupts.h"
#include "pc/crt/console.h"
#include "pc/runtime/exit.h"

namespace {

constexpr uint8_t kKeyboardInterrupt = 0x16;
constexpr uint8_t kReadKey = 0x00;
constexpr uint8_t kKeyAvailable = 0x01;
constexpr char kBell[] = "\a";  // BEL: the console beeps
constexpr int kStoppedLevel = 7;

bool KeyWaiting() {
  pc::Regs r;
  r.set_ah(kKeyAvailable);
  pc::CallInterrupt(kKeyboardInterrupt, r);
  return !r.zero();
}

void ReadKey() {
  pc::Regs r;
  r.set_ah(kReadKey);
  pc::CallInterrupt(kKeyboardInterrupt, r);
}

void ProbeMain() {
  long line = 0;
  while (!KeyWaiting()) {
    ++line;
    pc::ConsoleWrite("Line " + std::to_string(line) + "\r\n");
  }
  ReadKey();
  pc::ConsoleWrite(kBell);
  pc::ConsoleWrite("Stopped at line " + std::to_string(line) + ".");
  ReadKey();
  pc::Halt(kStoppedLevel);
}

}  // namespace

int main(int argc, char** argv, char** envp) { return RunOnMachine(argc, argv, envp, ProbeMain); }
