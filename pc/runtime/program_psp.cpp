#include "pc/runtime/program_psp.h"

#include "pc/core/interrupts.h"

namespace pc {

uint16_t ProgramPsp() {
  constexpr uint8_t kDosGetPsp = 0x62;
  Regs regs;
  regs.ax = uint16_t(kDosGetPsp << 8);
  MsDos(regs);
  return regs.bx;
}

}  // namespace pc
