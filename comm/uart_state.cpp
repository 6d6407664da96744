#include "comm/uart_driver.h"
#include "comm/uart_internal.h"
#include "pc/core/interrupts.h"
#include "pc/core/regs.h"

namespace {

constexpr uint8_t kDosSetVector = 0x25;
constexpr uint8_t kDosGetVector = 0x35;
// The FIFO trigger a restored 16550A gets when it was found with its FIFO on.
constexpr uint8_t kRestoredFifoTrigger = 8;

}  // namespace

pc::FarPtr GetVectorThroughDos(uint8_t vector) {
  pc::Regs regs;
  regs.set_ah(kDosGetVector);
  regs.set_al(vector);
  pc::MsDos(regs);
  return pc::FarPtr{regs.es, regs.bx};
}

void SetVectorThroughDos(uint8_t vector, pc::FarPtr handler) {
  pc::Regs regs;
  regs.set_ah(kDosSetVector);
  regs.set_al(vector);
  regs.ds = handler.segment;
  regs.dx = handler.offset;
  pc::MsDos(regs);
}

void SaveUartRegisters(uint16_t base, UartState& state) {
  state.interruptEnable = UartIn(base, pc::kUartInterruptEnable);
  state.modemControl = UartIn(base, pc::kUartModemControl);
  state.lineControl = UartIn(base, pc::kUartLineControl);
  {
    pc::InterruptGuard guard;
    UartOut(base, pc::kUartLineControl, state.lineControl | pc::kLcrDlab);
    state.divisorLow = UartIn(base, pc::kUartDivisorLow);
    state.divisorHigh = UartIn(base, pc::kUartDivisorHigh);
    UartOut(base, pc::kUartLineControl, state.lineControl);
  }
  if (DetectUartType(base, false) == kUart16550A) {
    state.interruptId = UartIn(base, pc::kUartInterruptId);
  }
  int index = PortIndexForBase(base);
  if (index >= 0) state.vector = GetVectorThroughDos(portVectorTable[index]);
}

void RestoreUartRegisters(uint16_t base, const UartState& state) {
  UartOut(base, pc::kUartInterruptEnable, state.interruptEnable);
  UartOut(base, pc::kUartModemControl, state.modemControl);
  {
    pc::InterruptGuard guard;
    UartOut(base, pc::kUartLineControl, state.lineControl | pc::kLcrDlab);
    UartOut(base, pc::kUartDivisorLow, state.divisorLow);
    UartOut(base, pc::kUartDivisorHigh, state.divisorHigh);
    UartOut(base, pc::kUartLineControl, state.lineControl);
  }
  if (DetectUartType(base, false) == kUart16550A) {
    if ((state.interruptId & pc::kIirFifoMask) == pc::kIirFifoWorking) {
      SetFifo(base, true, kRestoredFifoTrigger);
    } else {
      SetFifo(base, false, 0);
    }
  }
  int index = PortIndexForBase(base);
  if (index >= 0) SetVectorThroughDos(portVectorTable[index], state.vector);
}

void DrainUartCauses(uint16_t base) {
  UartIn(base, pc::kUartLineStatus);
  UartIn(base, pc::kUartModemStatus);
  UartIn(base, pc::kUartData);
  UartIn(base, pc::kUartInterruptId);
}

void UartSaveUartState(ComPort& port, UartState& state) {
  SaveUartRegisters(port.baseAddress, state);
}

void UartRestoreUartState(ComPort& port, const UartState& state) {
  RestoreUartRegisters(port.baseAddress, state);
  port.lineStatus = UartIn(port.baseAddress, pc::kUartLineStatus);
  port.modemStatus = UartIn(port.baseAddress, pc::kUartModemStatus);
  UartIn(port.baseAddress, pc::kUartData);
  UartIn(port.baseAddress, pc::kUartInterruptId);
}
