// Memory allocation on the control block chain (48h, 49h, 4Ah).
#include "pc/dos/arena.h"
#include "pc/dos/dos_state.h"
#include "pc/dos/services.h"

namespace pc {

void DosAllocate(Regs& regs) {
  uint16_t largest = 0;
  uint16_t segment = AllocateBlock(regs.bx, Dos().currentPsp, &largest);
  if (segment == 0) {
    FailCall(regs, kErrNotEnoughMemory);
    regs.bx = largest;
    return;
  }
  regs.ax = segment;
  SucceedCall(regs);
}

void DosFree(Regs& regs) {
  DosError e = FreeBlock(regs.es);
  if (e != kErrNone) return FailCall(regs, e);
  SucceedCall(regs);
}

void DosResize(Regs& regs) {
  uint16_t largest = 0;
  DosError e = ResizeBlock(regs.es, regs.bx, &largest);
  if (e != kErrNone) {
    FailCall(regs, e);
    if (e == kErrNotEnoughMemory) regs.bx = largest;
    return;
  }
  SucceedCall(regs);
}

}  // namespace pc
