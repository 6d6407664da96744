#include "comm/uart_driver.h"
#include "comm/uart_internal.h"

namespace {

constexpr uint16_t kDefaultBases[kUartPorts] = {0x3F8,  0x2F8,  0x3E8,  0x2E8,
                                                0x4220, 0x4228, 0x5220, 0x5228};
constexpr uint8_t kDefaultIrqs[kUartPorts] = {4, 3, 4, 3, 3, 3, 3, 3};
constexpr uint8_t kDefaultVectors[kUartPorts] = {0x0C, 0x0B, 0x0C, 0x0B, 0x0B, 0x0B, 0x0B, 0x0B};

// Vectors of the two controllers' IRQs.
constexpr uint8_t kMasterVectorBase = 0x08;
constexpr uint8_t kSlaveVectorBase = 0x70;
constexpr uint8_t kFirstSlaveIrq = 8;
constexpr uint8_t kLastMasterVector = 0x0F;
constexpr uint8_t kLastIrq = 15;

}  // namespace

uint16_t portBaseTable[kUartPorts];
uint8_t portIrqTable[kUartPorts];
uint8_t portVectorTable[kUartPorts];
uint8_t com34AddressMode = kCom34ByMachine;

void ResetUartTables() {
  for (int i = 0; i < kUartPorts; ++i) {
    portBaseTable[i] = kDefaultBases[i];
    portIrqTable[i] = kDefaultIrqs[i];
    portVectorTable[i] = kDefaultVectors[i];
  }
  com34AddressMode = kCom34ByMachine;
}

int PortIndexForBase(uint16_t base) {
  for (int i = 0; i < kUartPorts; ++i) {
    if (portBaseTable[i] == base) return i;
  }
  return -1;
}

namespace {

// The IRQ a vector of one of the two controllers serves, or -1.
int IrqForVector(uint8_t vector) {
  if (vector >= kMasterVectorBase && vector <= kLastMasterVector) return vector - kMasterVectorBase;
  if (vector >= kSlaveVectorBase && vector < kSlaveVectorBase + 8) {
    return vector - kSlaveVectorBase + kFirstSlaveIrq;
  }
  return -1;
}

}  // namespace

void UartSetPortAddress(uint8_t index, uint16_t base, uint8_t irq, uint8_t vector) {
  CommStatus = kCommOk;
  // The tables cover COM1 to COM8 and the controllers IRQ 0 to 15; anything
  // else would unmask the wrong line, so it changes nothing.
  bool irqValid = irq <= kLastIrq;
  bool vectorValid = vector == 0 || irq != 0 || IrqForVector(vector) >= 0;
  if (index >= kUartPorts || !irqValid || !vectorValid) {
    CommStatus = kCommBadArgument;
    return;
  }
  if (base != 0) portBaseTable[index] = base;
  if (irq != 0) {
    portIrqTable[index] = irq;
    if (vector == 0) {
      vector = irq < kFirstSlaveIrq ? uint8_t(irq + kMasterVectorBase)
                                    : uint8_t(irq - kFirstSlaveIrq + kSlaveVectorBase);
    }
  }
  if (vector != 0) {
    portVectorTable[index] = vector;
    if (irq == 0) portIrqTable[index] = uint8_t(IrqForVector(vector));
  }
  if (index == 2 || index == 3) com34AddressMode = kCom34AsSet;
}
