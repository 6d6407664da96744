#include <new>

#include "base/heap.h"
#include "comm/uart_driver.h"
#include "comm/uart_internal.h"

namespace {

constexpr uint16_t kMinRingSize = 10;
constexpr uint16_t kMaxRingSize = 65521;

struct Com34Set {
  uint16_t base;
  uint8_t irq, vector;
};
// COM3 and COM4 on a PS/2-class machine and on an ISA one.
constexpr Com34Set kPs2Com34[2] = {{0x3220, 3, 0x0B}, {0x3228, 3, 0x0B}};
constexpr Com34Set kIsaCom34[2] = {{0x3E8, 4, 0x0C}, {0x2E8, 3, 0x0B}};
constexpr uint8_t kCom3Index = 2;
constexpr uint8_t kCom4Index = 3;

void ChooseCom34Addresses(uint8_t index) {
  const Com34Set* set = nullptr;
  switch (com34AddressMode) {
    case kCom34AlwaysPs2:
      set = kPs2Com34;
      break;
    case kCom34AlwaysIsa:
      set = kIsaCom34;
      break;
    case kCom34ByMachine:
      set = IsPs2Machine() ? kPs2Com34 : kIsaCom34;
      break;
    default:
      return;  // the tables as SetPortAddress left them
  }
  const Com34Set& chosen = set[index - kCom3Index];
  portBaseTable[index] = chosen.base;
  portIrqTable[index] = chosen.irq;
  portVectorTable[index] = chosen.vector;
}

void FreePortMemory(ComPort*& port) {
  FreeChecked(port->rxBuffer, port->rxSize);
  FreeChecked(port->txBuffer, port->txSize);
  FreeChecked(port, sizeof(ComPort));
}

void InitialiseFields(ComPort& port, uint16_t rxSize, uint16_t txSize) {
  port.swFlowOptions = 0;
  port.heldByXoff = false;
  port.xoffSent = false;
  port.mcrFlowMask = 0;
  port.msrGate = 0;
  port.rxBlocked = false;
  port.txHeld = kTxNotHeld;
  port.xonChar = kDefaultXonChar;
  port.xoffChar = kDefaultXoffChar;
  port.canPeek = true;
  port.rxSize = rxSize;
  port.txSize = txSize;
  port.rxCount = 0;
  port.txCount = 0;
  port.rxHead = port.rxTail = port.rxBuffer;
  port.rxEnd = port.rxBuffer + rxSize;
  port.txHead = port.txTail = port.txBuffer;
  port.txEnd = port.txBuffer + txSize;
  port.overflowCount = 0;
  port.flags = DefaultPortFlags;
  port.txIdle = true;
  port.txIntOn = false;
  port.closeProc = UartClosePort;
  port.errorProc = IgnorePortError;
  port.errorData = 0;
  port.abortCheck = NeverAbort;
  port.stripClass = false;
}

// Gives back the slot and entry of a registered port and frees it.
void ReleasePort(ComPort*& port) {
  uint8_t slot = port->registrySlot;
  FreeInterruptEntry(port->entrySlot);
  FreePortMemory(port);
  PortRegistry[slot] = nullptr;
}

}  // namespace

void UartOpenPort(ComPort*& port, uint8_t index, uint16_t rxSize, uint16_t txSize) {
  CommStatus = kCommOk;
  port = nullptr;
  if (rxSize < kMinRingSize || rxSize > kMaxRingSize || txSize < kMinRingSize ||
      txSize > kMaxRingSize || index >= kUartPorts) {
    CommStatus = kCommOutOfRange;
    return;
  }
  if (!AllocChecked(port, sizeof(ComPort))) {
    CommStatus = kCommNoMemory;
    return;
  }
  new (port) ComPort{};
  port->rxSize = rxSize;
  port->txSize = txSize;
  if (!AllocChecked(port->rxBuffer, rxSize) || !AllocChecked(port->txBuffer, txSize)) {
    CommStatus = kCommNoMemory;
    FreePortMemory(port);
    return;
  }

  if (index == kCom3Index || index == kCom4Index) ChooseCom34Addresses(index);
  port->baseAddress = portBaseTable[index];
  port->vectorNumber = portVectorTable[index];
  port->portIndex = index;
  if (!RegistersPlausible(port->baseAddress) || !IerWritable(port->baseAddress)) {
    CommStatus = kCommNoUart;
    FreePortMemory(port);
    return;
  }
  SaveUartRegisters(port->baseAddress, port->savedState);

  uint8_t slot = FindEmptyRegistrySlot(1, kRegistrySlots);
  uint8_t entry = TakeInterruptEntry();
  if (slot == 0 || entry == 0 || slot != entry) {
    // A UART port needs a slot of 1 to 8 with its own interrupt entry.
    FreeInterruptEntry(entry);
    CommStatus = kCommNoSlot;
    FreePortMemory(port);
    return;
  }
  port->entrySlot = entry;
  port->registrySlot = slot;
  PortRegistry[slot] = port;

  InitialiseFields(*port, rxSize, txSize);
  port->noIerKick = DetectUartType(port->baseAddress, false) == kUart8250B;
  int32_t speed;
  uint8_t parity, dataBits, stopBits;
  UartGetLine(*port, speed, parity, dataBits, stopBits, true);
  port->lineControl = 0;
  bool dtr, rts;
  UartGetModemLines(*port, dtr, rts);
  port->irqLine = portIrqTable[index];
  UartDeactivatePort(*port, false);
  UartActivatePort(*port, true);
}

void UartOpenPortFull(ComPort*& port, uint8_t index, int32_t speed, uint8_t parity,
                      uint8_t dataBits, uint8_t stopBits, uint16_t rxSize, uint16_t txSize,
                      uint16_t flags) {
  UartOpenPort(port, index, rxSize, txSize);
  if (CommStatus != kCommOk) return;
  UartSetLine(*port, speed, parity, dataBits, stopBits);
  if (CommStatus != kCommOk) {
    // Keep the report's status through the clean-up.
    uint16_t status = CommStatus;
    UartDeactivatePort(*port, true);
    ReleasePort(port);
    CommStatus = status;
    return;
  }
  port->flags = uint16_t((flags & ~SlaveInterrupt) | (port->flags & SlaveInterrupt));
  bool raise = port->flags & RaiseLinesOnOpen;
  if (raise) port->modemControl |= pc::kMcrDtr | pc::kMcrRts;
  UartSetModemLines(*port, raise, raise);
}

void UartClosePort(ComPort*& port) {
  CommStatus = kCommOk;
  if (port == nullptr) return;
  UartDeactivatePort(*port, false);
  uint16_t base = port->baseAddress;
  if (port->flags & RestoreOnClose) {
    RestoreUartRegisters(base, port->savedState);
  } else {
    SetVectorThroughDos(port->vectorNumber, port->savedState.vector);
    port->modemControl &= uint8_t(~pc::kMcrOut2);
    UartOut(base, pc::kUartModemControl, port->modemControl);
  }
  if (port->flags & DropLinesOnClose) UartOut(base, pc::kUartModemControl, 0);
  DrainUartCauses(base);
  // The caller's reference may be the registry slot itself.
  ComPort* record = port;
  ReleasePort(record);
  port = nullptr;
}
