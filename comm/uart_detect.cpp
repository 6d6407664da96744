#include "comm/uart_driver.h"
#include "comm/uart_internal.h"
#include "pc/core/interrupts.h"
#include "pc/core/memory.h"
#include "pc/core/regs.h"

namespace {

constexpr uint16_t kModelByteOffset = 0xFFFE;
constexpr uint8_t kLastNonPs2ModelByte = 0xFC;  // above it: PC, XT, PCjr
constexpr uint8_t kBiosSystemServices = 0x15;
constexpr uint16_t kGetConfiguration = 0xC000;
constexpr uint16_t kConfigModelOffset = 2;
constexpr uint16_t kConfigSubmodelOffset = 3;
constexpr uint8_t kSubmodelNotPs2Bit = 0x80;
constexpr uint8_t kAtClassModel = 0xFC;
constexpr uint8_t kLastAtSubmodel = 3;  // FCh models above it are PS/2s

// A value the scratch register of every UART but the 8250B keeps.
constexpr uint8_t kScratchTestValue = 0xF0;

// What the driver writes to the FIFO control register: the enable bit with
// a receive trigger level, or 0 to switch the FIFO off.
constexpr uint8_t kFifoOff = 0x00;
constexpr uint8_t kFifoTrigger1 = pc::kFcrEnable | pc::kFcrTrigger1;
constexpr uint8_t kFifoTrigger4 = pc::kFcrEnable | pc::kFcrTrigger4;
constexpr uint8_t kFifoTrigger8 = pc::kFcrEnable | pc::kFcrTrigger8;
constexpr uint8_t kFifoTrigger14 = pc::kFcrEnable | pc::kFcrTrigger14;

}  // namespace

const char* UartTypeName(uint8_t type) {
  switch (type) {
    case kUart8250B:
      return "8250B";
    case kUart16450:
      return "8250A/16450";
    case kUart16550:
      return "16550";
    case kUart16550A:
      return "16550A";
    default:
      return "No UART";
  }
}

bool RegistersPlausible(uint16_t base) {
  return (UartIn(base, pc::kUartInterruptEnable) & pc::kIerReservedBits) == 0 &&
         (UartIn(base, pc::kUartInterruptId) & pc::kIirReservedBits) == 0 &&
         (UartIn(base, pc::kUartModemControl) & pc::kMcrReservedBits) == 0;
}

bool IerWritable(uint16_t base) {
  uint8_t remembered = UartIn(base, pc::kUartInterruptEnable);
  UartOut(base, pc::kUartInterruptEnable, 0);
  uint8_t readBack = UartIn(base, pc::kUartInterruptEnable);
  UartOut(base, pc::kUartInterruptEnable, remembered);
  return readBack == 0;
}

uint8_t DetectUartType(uint16_t base, bool checkPresence) {
  if (checkPresence && !(RegistersPlausible(base) && IerWritable(base))) return kUartNone;

  uint8_t scratch = UartIn(base, pc::kUartScratch);
  UartOut(base, pc::kUartScratch, kScratchTestValue);
  if (UartIn(base, pc::kUartScratch) != kScratchTestValue) return kUart8250B;
  UartOut(base, pc::kUartScratch, scratch);

  uint8_t before = UartIn(base, pc::kUartInterruptId);
  UartOut(base, pc::kUartFifoControl, kFifoTrigger14);
  uint8_t after = UartIn(base, pc::kUartInterruptId);
  if ((before & pc::kIirFifoMask) != pc::kIirFifoWorking) {
    // It was off: leave it so. One that was on stays on, trigger 14.
    UartOut(base, pc::kUartFifoControl, pc::kFcrEnable);
    UartOut(base, pc::kUartFifoControl, kFifoOff);
  }
  switch (after & pc::kIirFifoMask) {
    case pc::kIirNoFifo:
      return kUart16450;
    case pc::kIirFifoUnusable:
      return kUart16550;
    case pc::kIirFifoWorking:
      return kUart16550A;
    default:
      // 01 is no FIFO state of the family; the FIFO is not to be trusted.
      return kUart16450;
  }
}

bool FifoEnabled(uint16_t base) {
  return (UartIn(base, pc::kUartInterruptId) & pc::kIirFifoMask) == pc::kIirFifoWorking;
}

void SetFifo(uint16_t base, bool enable, uint8_t triggerLevel) {
  UartOut(base, pc::kUartFifoControl, pc::kFcrEnable);
  if (!enable) {
    UartOut(base, pc::kUartFifoControl, kFifoOff);
    return;
  }
  uint8_t trigger = triggerLevel < 4    ? kFifoTrigger1
                    : triggerLevel < 8  ? kFifoTrigger4
                    : triggerLevel < 14 ? kFifoTrigger8
                                        : kFifoTrigger14;
  UartOut(base, pc::kUartFifoControl, trigger);
}

bool IsPs2Machine() {
  if (pc::PeekByte(pc::kRomSegment, kModelByteOffset) > kLastNonPs2ModelByte) return false;
  pc::Regs regs;
  regs.ax = kGetConfiguration;
  regs.es = 0;
  regs.bx = 0;
  pc::CallInterrupt(kBiosSystemServices, regs);
  if ((regs.es == 0 && regs.bx == 0) || regs.carry()) return false;
  uint8_t model = pc::PeekByte(regs.es, uint16_t(regs.bx + kConfigModelOffset));
  uint8_t submodel = pc::PeekByte(regs.es, uint16_t(regs.bx + kConfigSubmodelOffset));
  if (submodel & kSubmodelNotPs2Bit) return false;
  if (model < kAtClassModel) return true;
  return model == kAtClassModel && submodel > kLastAtSubmodel;
}
