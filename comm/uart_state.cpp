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

pc::FarPtr DosGetVector(uint8_t vector) {
  pc::Regs regs;
  regs.set_ah(kDosGetVector);
  regs.set_al(vector);
  pc::MsDos(regs);
  return pc::FarPtr{regs.es, regs.bx};
}

void DosSetVector(uint8_t vector, pc::FarPtr handler) {
  pc::Regs regs;
  regs.set_ah(kDosSetVector);
  regs.set_al(vector);
  regs.ds = handler.segment;
  regs.dx = handler.offset;
  pc::MsDos(regs);
}

void SaveUartRegisters(uint16_t base, UartState& state) {
  state.interruptEnable = UartIn(base, kUartInterruptEnable);
  state.modemControl = UartIn(base, kUartModemControl);
  state.lineControl = UartIn(base, kUartLineControl);
  {
    pc::InterruptGuard guard;
    UartOut(base, kUartLineControl, state.lineControl | kLcrDlab);
    state.divisorLow = UartIn(base, kUartDivisorLow);
    state.divisorHigh = UartIn(base, kUartDivisorHigh);
    UartOut(base, kUartLineControl, state.lineControl);
  }
  if (DetectUartType(base, false) == kUart16550A) {
    state.interruptId = UartIn(base, kUartInterruptId);
  }
  int index = PortIndexForBase(base);
  if (index >= 0) state.vector = DosGetVector(portVectorTable[index]);
}

void RestoreUartRegisters(uint16_t base, const UartState& state) {
  UartOut(base, kUartInterruptEnable, state.interruptEnable);
  UartOut(base, kUartModemControl, state.modemControl);
  {
    pc::InterruptGuard guard;
    UartOut(base, kUartLineControl, state.lineControl | kLcrDlab);
    UartOut(base, kUartDivisorLow, state.divisorLow);
    UartOut(base, kUartDivisorHigh, state.divisorHigh);
    UartOut(base, kUartLineControl, state.lineControl);
  }
  if (DetectUartType(base, false) == kUart16550A) {
    if ((state.interruptId & kIirFifoBits) == kIirFifoBits) {
      SetFifo(base, true, kRestoredFifoTrigger);
    } else {
      SetFifo(base, false, 0);
    }
  }
  int index = PortIndexForBase(base);
  if (index >= 0) DosSetVector(portVectorTable[index], state.vector);
}

void DrainUartCauses(uint16_t base) {
  UartIn(base, kUartLineStatus);
  UartIn(base, kUartModemStatus);
  UartIn(base, kUartData);
  UartIn(base, kUartInterruptId);
}

void UartSaveUartState(ComPort& port, UartState& state) {
  SaveUartRegisters(port.baseAddress, state);
}

void UartRestoreUartState(ComPort& port, const UartState& state) {
  RestoreUartRegisters(port.baseAddress, state);
  port.lineStatus = UartIn(port.baseAddress, kUartLineStatus);
  port.modemStatus = UartIn(port.baseAddress, kUartModemStatus);
  UartIn(port.baseAddress, kUartData);
  UartIn(port.baseAddress, kUartInterruptId);
}
