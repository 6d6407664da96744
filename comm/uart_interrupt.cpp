#include <memory>
#include <string>

#include "comm/uart_driver.h"
#include "comm/uart_internal.h"
#include "pc/core/machine.h"
#include "pc/core/pic.h"

namespace {

constexpr uint16_t kMaxOverflowCount = UINT16_MAX;

// Bits 1 and 2 of the interrupt identification: the cause, with the FIFO
// time-out (bit 3 set as well) taken as received data.
constexpr uint8_t kIirCauseMask = 0x06;

// The 8259's non-specific end of interrupt, written to its command port.
constexpr uint8_t kPicEndOfInterrupt = 0x20;

// The modem status change bits that stay set until the program clears them.
constexpr uint8_t kStickyMsrBits = pc::kMsrDeltaCts | pc::kMsrDeltaDsr | pc::kMsrDeltaDcd;

bool entryInUse[kLastUartSlot + 1] = {};

// The native routines behind the eight entries live in the machine's ROM
// segment, so each machine gets its own set.
struct UartEntryStubs : pc::MachinePart {
  pc::FarPtr address[kLastUartSlot + 1];
};

void InterruptEntry(uint8_t entry) {
  ComPort* port = PortRegistry[entry];
  if (port != nullptr) ServeUartInterrupt(*port);
}

UartEntryStubs& EntryStubs() {
  UartEntryStubs* stubs = pc::FindMachinePart<UartEntryStubs>();
  if (stubs == nullptr) {
    stubs = &pc::InstallMachinePart(std::make_unique<UartEntryStubs>());
    for (uint8_t entry = kFirstUartSlot; entry <= kLastUartSlot; ++entry) {
      stubs->address[entry] = pc::AllocateNativeStub([entry](pc::Regs&) { InterruptEntry(entry); },
                                                     "UartInterruptEntry " + std::to_string(entry));
    }
  }
  return *stubs;
}

void ReceiveBytes(ComPort& port, uint8_t interruptId) {
  uint16_t base = port.baseAddress;
  for (;;) {
    uint8_t byte = UartIn(base, pc::kUartData);
    bool store = true;
    if (port.swFlowOptions & kSwFlowObeyXoff) {
      if (byte == port.xoffChar) {
        port.heldByXoff = true;
        store = false;
      } else if (byte == port.xonChar) {
        port.heldByXoff = false;
        if (port.txCount != 0) TransmitNext(port);
        store = false;
      }
    }
    if (store) {
      if ((port.swFlowOptions & kSwFlowSendXoff) && port.rxCount >= port.swStopMark &&
          !port.xoffSent) {
        port.xoffSent = true;
        SendNow(port, port.xoffChar);
      }
      if ((port.mcrFlowMask & (pc::kMcrDtr | pc::kMcrRts)) && port.rxCount >= port.hwStopMark &&
          !port.rxBlocked) {
        port.modemControl ^= port.mcrFlowMask;
        port.rxBlocked = true;
        UartOut(base, pc::kUartModemControl, port.modemControl);
      }
      if (port.rxCount < port.rxSize) {
        *port.rxHead++ = byte;
        if (port.rxHead == port.rxEnd) port.rxHead = port.rxBuffer;
        ++port.rxCount;
      } else {
        // Held at its top rather than wrapping round to a small count.
        if (port.overflowCount != kMaxOverflowCount) ++port.overflowCount;
        return;
      }
    }
    if ((interruptId & pc::kIirFifoMask) == 0) return;
    // With the FIFO in use, take every byte it holds in this pass.
    uint8_t lineStatus = UartIn(base, pc::kUartLineStatus);
    port.lineStatus |= lineStatus;
    if ((lineStatus & pc::kLsrDataReady) == 0) return;
  }
}

void TransmitHoldingEmpty(ComPort& port) {
  port.txIdle = true;
  port.lineStatus |= UartIn(port.baseAddress, pc::kUartLineStatus);
  if (port.txCount != 0 && port.txHeld == kTxNotHeld) {
    TransmitNext(port);
  } else {
    UartOut(port.baseAddress, pc::kUartInterruptEnable, kIerWhileActive);
    port.txIntOn = false;
  }
}

void ModemStatusChanged(ComPort& port) {
  port.modemStatus =
      UartIn(port.baseAddress, pc::kUartModemStatus) | (port.modemStatus & kStickyMsrBits);
  if (port.txCount != 0) TransmitNext(port);
}

}  // namespace

void ServeUartInterrupt(ComPort& port) {
  uint16_t base = port.baseAddress;
  for (uint8_t id = UartIn(base, pc::kUartInterruptId); (id & pc::kIirNonePending) == 0;
       id = UartIn(base, pc::kUartInterruptId)) {
    switch (id & kIirCauseMask) {
      case pc::kIirLineStatus:
        port.lineStatus |= UartIn(base, pc::kUartLineStatus);
        break;
      case pc::kIirReceivedData:  // also the FIFO character time-out
        ReceiveBytes(port, id);
        break;
      case pc::kIirThrEmpty:
        TransmitHoldingEmpty(port);
        break;
      case pc::kIirModemStatus:
        ModemStatusChanged(port);
        break;
    }
  }
  if (port.flags & SlaveInterrupt) pc::OutPort(pc::kPicSlaveCommand, kPicEndOfInterrupt);
  pc::OutPort(pc::kPicMasterCommand, kPicEndOfInterrupt);
  if (!port.noIerKick) {
    // Rewriting the enable register makes a UART with a cause still pending
    // raise its line again, so the edge-triggered controller sees it.
    uint8_t enable = UartIn(base, pc::kUartInterruptEnable);
    UartOut(base, pc::kUartInterruptEnable, 0);
    UartOut(base, pc::kUartInterruptEnable, enable);
  }
}

uint8_t TakeInterruptEntry() {
  for (uint8_t entry = kFirstUartSlot; entry <= kLastUartSlot; ++entry) {
    if (!entryInUse[entry]) {
      entryInUse[entry] = true;
      return entry;
    }
  }
  return 0;
}

void FreeInterruptEntry(uint8_t entry) {
  if (entry >= kFirstUartSlot && entry <= kLastUartSlot) entryInUse[entry] = false;
}

void FreeAllInterruptEntries() {
  for (bool& inUse : entryInUse) inUse = false;
}

pc::FarPtr InterruptEntryAddress(uint8_t entry) { return EntryStubs().address[entry]; }
