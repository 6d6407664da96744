#include "comm/uart_driver.h"
#include "comm/uart_internal.h"
#include "pc/core/interrupts.h"
#include "pc/core/pic.h"

namespace {

constexpr uint8_t kFirstSlaveIrq = 8;
constexpr uint8_t kCascadeMaskClear = 0xFB;  // unmasks IRQ 2 on the master

uint16_t MaskPortForIrq(uint8_t irq) {
  return irq < kFirstSlaveIrq ? pc::kPicMasterData : pc::kPicSlaveData;
}
uint8_t MaskBitForIrq(uint8_t irq) { return uint8_t(1u << (irq % kFirstSlaveIrq)); }

}  // namespace

void UartActivatePort(ComPort& port, bool setVector) {
  pc::InterruptGuard guard;
  uint16_t base = port.baseAddress;
  port.ierValue = kIerWhileActive;
  UartOut(base, pc::kUartInterruptEnable, 0);
  UartOut(base, pc::kUartInterruptEnable, port.ierValue);
  port.lineStatus = UartIn(base, pc::kUartLineStatus);
  port.modemStatus = UartIn(base, pc::kUartModemStatus);
  UartIn(base, pc::kUartData);
  UartIn(base, pc::kUartInterruptId);

  port.irqLine = portIrqTable[port.portIndex];
  if (port.irqLine < kFirstSlaveIrq) {
    port.flags &= uint16_t(~SlaveInterrupt);
  } else {
    port.flags |= SlaveInterrupt;
  }
  uint16_t maskPort = MaskPortForIrq(port.irqLine);
  uint8_t maskBit = MaskBitForIrq(port.irqLine);
  if (setVector) SetVectorThroughDos(port.vectorNumber, InterruptEntryAddress(port.entrySlot));
  pc::OutPort(maskPort, pc::InPort(maskPort) & uint8_t(~maskBit));
  if (port.irqLine >= kFirstSlaveIrq) {
    pc::OutPort(pc::kPicMasterData, pc::InPort(pc::kPicMasterData) & kCascadeMaskClear);
  }
  port.modemControl = UartIn(base, pc::kUartModemControl) | pc::kMcrOut2;
  UartOut(base, pc::kUartModemControl, port.modemControl);
  port.txIdle = true;
  port.txIntOn = false;
}

void UartDeactivatePort(ComPort& port, bool restoreVector) {
  pc::InterruptGuard guard;
  uint16_t base = port.baseAddress;
  port.modemControl &= uint8_t(~pc::kMcrOut2);
  UartOut(base, pc::kUartModemControl, port.modemControl);
  UartOut(base, pc::kUartInterruptEnable, 0);
  DrainUartCauses(base);
  uint16_t maskPort = MaskPortForIrq(port.irqLine);
  pc::OutPort(maskPort, pc::InPort(maskPort) | MaskBitForIrq(port.irqLine));
  if (restoreVector) SetVectorThroughDos(port.vectorNumber, port.savedState.vector);
}

uint8_t UartReadLineStatus(ComPort& port) {
  port.lineStatus = UartIn(port.baseAddress, pc::kUartLineStatus);
  return port.lineStatus;
}

uint8_t UartReadModemStatus(ComPort& port) { return port.modemStatus; }
