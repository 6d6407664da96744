// The switch between the 25-line screen and the tall 43/50-line one.
#include "doorkit/session.h"
#include "doorkit/sysop/status_bar.h"
#include "pc/core/interrupts.h"
#include "pc/core/regs.h"
#include "pc/crt/console.h"

namespace {

constexpr uint8_t kVideoInterrupt = 0x10;
constexpr uint8_t kAlternateSelect = 0x12;
constexpr uint8_t kGetEgaInformation = 0x10;
// A BIOS without the EGA call leaves CX as it was.
constexpr uint16_t kUnansweredCx = 0xFFFF;

constexpr int kColourTextMode = 3;
constexpr int kMonoTextMode = 7;
constexpr uint8_t kFirstWindowRow = kBarRows + 1;

}  // namespace

bool IsEgaOrBetter() {
  pc::Regs regs;
  regs.set_ah(kAlternateSelect);
  regs.set_bl(kGetEgaInformation);
  regs.cx = kUnansweredCx;
  pc::CallInterrupt(kVideoInterrupt, regs);
  return regs.cx != kUnansweredCx;
}

void ToggleScreenLines() {
  uint8_t attr = pc::consoleAttr;
  if (IsEgaOrBetter() && !DoorSession.tallTextMode) {
    pc::SetTextMode(kColourTextMode + pc::kFont8x8);
    DoorSession.tallTextMode = true;
  } else {
    pc::SetTextMode(DoorSession.monochrome ? kMonoTextMode : kColourTextMode);
    DoorSession.tallTextMode = false;
  }
  pc::consoleAttr = attr;
  if (DoorSession.statusBarShown) {
    pc::SetConsoleWindow(1, kFirstWindowRow, pc::ScreenColumns(), pc::ScreenRows());
    ShowBarPage(DoorSession.statusBarPage);
  }
}
