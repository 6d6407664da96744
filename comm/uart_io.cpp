#include "comm/uart_driver.h"
#include "comm/uart_internal.h"
#include "pc/core/interrupts.h"

namespace {

constexpr uint8_t kNoByte = 0xFF;
constexpr uint8_t kLineErrorBits = pc::kLsrOverrun | pc::kLsrParityError | pc::kLsrFramingError;

void Advance(uint8_t*& at, uint8_t* start, uint8_t* end) {
  if (++at == end) at = start;
}

}  // namespace

void UartReceiveChar(ComPort& port, uint8_t& byte) {
  CommStatus = kCommOk;
  if (port.rxCount == 0) {
    byte = kNoByte;
    ReportError(port, Reported(kCommNothingReceived));
    CommStatus = kCommNothingReceived;
    return;
  }
  byte = *port.rxTail;
  Advance(port.rxTail, port.rxBuffer, port.rxEnd);
  {
    // One indivisible decrement against the handler's increment.
    pc::InterruptGuard guard;
    --port.rxCount;
  }

  uint16_t code = kCommOk;
  if (port.lineStatus & pc::kLsrOverrun) {
    code = kCommOverrun;
  } else if (port.lineStatus & pc::kLsrParityError) {
    code = kCommParityError;
  } else if (port.lineStatus & pc::kLsrFramingError) {
    code = kCommFramingError;
  }
  if (code != kCommOk) {
    port.lineStatus &= uint8_t(~kLineErrorBits);
  } else if (port.overflowCount != 0) {
    code = kCommDataLost;
    port.overflowCount = 0;
  }
  if (code != kCommOk) ReportError(port, Reported(code));

  if (port.mcrFlowMask != 0 && port.rxBlocked && port.rxCount < port.hwResumeMark) {
    port.modemControl ^= port.mcrFlowMask;
    UartOut(port.baseAddress, pc::kUartModemControl, port.modemControl);
    port.rxBlocked = false;
  }
  if (port.swFlowOptions != 0 && port.xoffSent && port.rxCount < port.swResumeMark) {
    port.xoffSent = false;
    SendNow(port, port.xonChar);
  }
}

void UartPeekChar(ComPort& port, uint8_t& byte, uint16_t position) {
  CommStatus = kCommOk;
  if (position == 0 || port.rxCount < position) {
    byte = kNoByte;
    ReportError(port, Reported(kCommNothingReceived));
    CommStatus = kCommNothingReceived;
    return;
  }
  uint32_t offset = uint32_t(port.rxTail - port.rxBuffer) + position - 1;
  if (offset >= port.rxSize) offset -= port.rxSize;
  byte = port.rxBuffer[offset];
}

void UartTransmitChar(ComPort& port, uint8_t byte) {
  CommStatus = kCommOk;
  if (port.txCount < port.txSize) {
    pc::InterruptGuard guard;
    *port.txHead = byte;
    ++port.txCount;
    Advance(port.txHead, port.txBuffer, port.txEnd);
    UartStartTransmitter(port);
  } else {
    ReportError(port, Reported(kCommDataLost));
  }
}

void UartStartTransmitter(ComPort& port) {
  // Enabling the transmit interrupt with the holding register empty raises
  // it at once; taken between that write and the byte, it would switch the
  // interrupt off again and leave the ring waiting for one that never comes.
  pc::InterruptGuard guard;
  if (port.txIdle) TransmitNext(port);
}

void TransmitNext(ComPort& port) {
  if ((port.modemStatus ^ port.msrRequired) & port.msrGate) {
    port.txHeld = kTxHeldByLines;
    return;
  }
  if (port.swFlowOptions & kSwFlowObeyXoff) {
    port.txHeld = kTxHeldByXoff;
    if (port.heldByXoff) return;
  }
  UartOut(port.baseAddress, pc::kUartInterruptEnable, kIerWhileSending);
  port.txIntOn = true;
  SendNow(port, *port.txTail);
  port.txHeld = kTxNotHeld;
  --port.txCount;
  Advance(port.txTail, port.txBuffer, port.txEnd);
}

void SendNow(ComPort& port, uint8_t byte) {
  if (port.txIntOn) port.txIdle = false;
  // Inside the interrupt handler as on the main line, the wait for the
  // holding register is a poll of the line status with interrupts left as
  // they are.
  while ((UartIn(port.baseAddress, pc::kUartLineStatus) & pc::kLsrThrEmpty) == 0) {
  }
  UartOut(port.baseAddress, pc::kUartData, byte);
}

bool UartReceiveReady(ComPort& port) { return port.rxCount > 0; }
bool UartTransmitReady(ComPort& port) { return port.txCount < port.txSize; }

void UartBufferStatus(ComPort& port, uint16_t& rxFree, uint16_t& txFree, uint16_t& rxUsed,
                      uint16_t& txUsed) {
  rxFree = uint16_t(port.rxSize - port.rxCount);
  txFree = uint16_t(port.txSize - port.txCount);
  rxUsed = port.rxCount;
  txUsed = port.txCount;
}

void UartFlushBuffers(ComPort& port, bool receive, bool transmit) {
  if (receive) {
    {
      pc::InterruptGuard guard;
      port.rxTail = port.rxHead;
      port.rxCount = 0;
    }
    if (port.rxBlocked) {
      port.rxBlocked = false;
      bool dtr = port.modemControl & pc::kMcrDtr;
      bool rts = port.modemControl & pc::kMcrRts;
      if (port.mcrFlowMask & pc::kMcrDtr) {
        dtr = port.mcrGoLevels & pc::kMcrDtr;
        UartSetModemLines(port, dtr, rts);
      }
      if (port.mcrFlowMask & pc::kMcrRts) {
        rts = port.mcrGoLevels & pc::kMcrRts;
        UartSetModemLines(port, dtr, rts);
      }
    }
    if (port.swFlowOptions != 0 && port.xoffSent) {
      port.xoffSent = false;
      UartTransmitChar(port, port.xonChar);
    }
  }
  if (transmit) {
    pc::InterruptGuard guard;
    port.txTail = port.txHead;
    port.txCount = 0;
  }
}
