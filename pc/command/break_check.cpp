#include "pc/command/break_check.h"

#include <memory>
#include <string>

#include "pc/command/dos_calls.h"
#include "pc/core/interrupts.h"
#include "pc/core/machine.h"

namespace pc::command {

namespace {

constexpr uint8_t kCtrlBreakVector = 0x23;
constexpr uint8_t kKeyboardVector = 0x16;
constexpr uint8_t kKeyRead = 0x00;
constexpr uint8_t kKeyStatus = 0x01;
constexpr uint8_t kCtrlC = 0x03;
// The word the BIOS puts in the buffer for Ctrl-Break.
constexpr uint16_t kCtrlBreakWord = 0x0000;
constexpr uint8_t kDosGetPsp = 0x62;

// The interpreter that runs now (its PSP) and the handler that stood on
// int 23h before it.
uint16_t interpreterPsp = 0;
FarPtr outerHandler{};
bool breakNoted = false;

uint16_t CurrentPsp() {
  Regs r;
  r.set_ah(kDosGetPsp);
  MsDos(r);
  return r.bx;
}

void OnCtrlBreak(Regs& r) {
  if (CurrentPsp() == interpreterPsp) {
    breakNoted = true;
    return;
  }
  // A program of the interpreter's: the break ends it, as it would have
  // without the interpreter.
  CallFar(outerHandler, r);
}

// One stub for each machine.
struct BreakHandler : MachinePart {
  FarPtr address;
};

FarPtr HandlerAddress() {
  BreakHandler* part = FindMachinePart<BreakHandler>();
  if (part == nullptr) {
    part = &InstallMachinePart(std::make_unique<BreakHandler>());
    part->address = AllocateNativeStub(OnCtrlBreak, "interpreter int 23h");
  }
  return part->address;
}

// Ctrl-C or Ctrl-Break first in the keyboard's buffer.
bool BreakKeyWaiting() {
  Regs r;
  r.set_ah(kKeyStatus);
  CallInterrupt(kKeyboardVector, r);
  if (r.zero()) return false;
  return r.ax == kCtrlBreakWord || r.al() == kCtrlC;
}

void TakeKey() {
  Regs r;
  r.set_ah(kKeyRead);
  CallInterrupt(kKeyboardVector, r);
}

}  // namespace

BreakHandlerScope::BreakHandlerScope(uint16_t psp)
    : savedVector_(GetVector(kCtrlBreakVector)),
      outerPsp_(interpreterPsp),
      outerHandler_(outerHandler),
      outerNoted_(breakNoted) {
  interpreterPsp = psp;
  // An interpreter started by another finds the outer one's handler there:
  // a break in a program of its own goes on to what stood before that one
  // (the handler is one for all of them, and would only come back here).
  if (savedVector_ != HandlerAddress()) outerHandler = savedVector_;
  breakNoted = false;
  SetVector(kCtrlBreakVector, HandlerAddress());
}

BreakHandlerScope::~BreakHandlerScope() {
  SetVector(kCtrlBreakVector, savedVector_);
  interpreterPsp = outerPsp_;
  outerHandler = outerHandler_;
  breakNoted = outerNoted_;
}

void NoteBreak() { breakNoted = true; }
void ForgetBreak() { breakNoted = false; }

bool TakeBreak() {
  if (BreakKeyWaiting()) {
    TakeKey();
    Out("^C\r\n");
    breakNoted = true;
  }
  bool noted = breakNoted;
  breakNoted = false;
  return noted;
}

bool AskTerminateBatch() {
  for (;;) {
    Out("Terminate batch job (Y/N)? ");
    if (!IsDevice(kStdIn) && !InputReady(kStdIn)) {
      Out("\r\n");
      return true;
    }
    char answer = char(ReadCharNoEcho());
    if (answer == 'Y' || answer == 'y' || answer == 'N' || answer == 'n') {
      Out(std::string(1, answer) + "\r\n");
      return answer == 'Y' || answer == 'y';
    }
    Out("\r\n");
  }
}

}  // namespace pc::command
