#include "comm/uart_driver.h"
#include "comm/uart_internal.h"
#include "pc/core/interrupts.h"

namespace {

constexpr uint8_t kParityCodes[] = {0x00, 0x08, 0x18, 0x28, 0x38};  // None Odd Even Mark Space
constexpr uint8_t kMinDataBits = 5;
// Parity from line control bits 3 to 5: without bit 3 there is none.
constexpr uint8_t kParityFromBits[8] = {kParityNone, kParityOdd,  kParityNone, kParityEven,
                                        kParityNone, kParityMark, kParityNone, kParitySpace};
constexpr int kTransmitterEmptyPolls = 30000;

uint8_t LineControlFor(uint8_t parity, uint8_t dataBits, uint8_t stopBits) {
  // Values outside the tables keep within their bit fields.
  uint8_t parityCode = parity < sizeof kParityCodes ? kParityCodes[parity] : kParityCodes[0];
  uint8_t dataCode = uint8_t((dataBits - kMinDataBits) & kLcrDataBitsMask);
  uint8_t stopCode = stopBits == 2 ? kLcrTwoStopBits : 0;
  return uint8_t(parityCode | dataCode | stopCode);
}

void WaitForLineStatus(uint16_t base, uint8_t bit) {
  while ((UartIn(base, kUartLineStatus) & bit) == 0) {
  }
}

}  // namespace

void UartSetLine(ComPort& port, int32_t speed, uint8_t parity, uint8_t dataBits, uint8_t stopBits) {
  CommStatus = kCommOk;
  uint16_t base = port.baseAddress;
  if (speed != 0) {
    if (speed < kUartMinSpeed || speed > kUartMaxSpeed) {
      ReportError(port, Reported(kCommBadSpeed));
      return;
    }
    uint16_t divisor = uint16_t(kUartMaxSpeed / speed);
    {
      pc::InterruptGuard guard;
      UartOut(base, kUartLineControl, kLcrDlab);
      UartOut(base, kUartDivisorLow, uint8_t(divisor & 0xFF));
      UartOut(base, kUartDivisorHigh, uint8_t(divisor >> 8));
      UartOut(base, kUartLineControl, port.lineControl);
    }
    port.baudRate = speed;
  }
  port.lineControl = LineControlFor(parity, dataBits, stopBits);
  UartOut(base, kUartLineControl, port.lineControl);
  port.parity = parity;
  port.dataBits = dataBits;
  port.stopBits = stopBits;
  if (speed != 0) {
    port.lineStatus = UartIn(base, kUartLineStatus);
    port.modemStatus = UartIn(base, kUartModemStatus);
    UartIn(base, kUartData);
    UartIn(base, kUartInterruptId);
  }
}

void UartGetLine(ComPort& port, int32_t& speed, uint8_t& parity, uint8_t& dataBits,
                 uint8_t& stopBits, bool fromHardware) {
  CommStatus = kCommOk;
  if (fromHardware) {
    uint16_t base = port.baseAddress;
    uint8_t lineControl;
    uint16_t divisor;
    {
      pc::InterruptGuard guard;
      for (int polls = 0; polls < kTransmitterEmptyPolls; ++polls) {
        if (UartIn(base, kUartLineStatus) & kLsrTransmitterEmpty) break;
      }
      lineControl = UartIn(base, kUartLineControl);
      UartOut(base, kUartLineControl, kLcrDlab);
      divisor = uint16_t(UartIn(base, kUartDivisorLow) | (UartIn(base, kUartDivisorHigh) << 8));
      UartOut(base, kUartLineControl, lineControl);
    }
    port.baudRate = divisor == 0 ? kUartMaxSpeed : kUartMaxSpeed / divisor;
    port.dataBits = uint8_t((lineControl & kLcrDataBitsMask) + kMinDataBits);
    port.stopBits = (lineControl & kLcrTwoStopBits) ? 2 : 1;
    port.parity = kParityFromBits[(lineControl & kLcrParityMask) >> kLcrParityShift];
  }
  speed = port.baudRate;
  parity = port.parity;
  dataBits = port.dataBits;
  stopBits = port.stopBits;
}

void UartSetModemLines(ComPort& port, bool dtr, bool rts) {
  CommStatus = kCommOk;
  port.modemControl = uint8_t(kMcrOut2 | (dtr ? kMcrDtr : 0) | (rts ? kMcrRts : 0));
  UartOut(port.baseAddress, kUartModemControl, port.modemControl);
}

void UartGetModemLines(ComPort& port, bool& dtr, bool& rts) {
  CommStatus = kCommOk;
  port.modemControl = UartIn(port.baseAddress, kUartModemControl);
  dtr = port.modemControl & kMcrDtr;
  rts = port.modemControl & kMcrRts;
}

void UartSendBreak(ComPort& port) {
  CommStatus = kCommOk;
  uint16_t base = port.baseAddress;
  uint8_t lineControl = UartIn(base, kUartLineControl);
  pc::InterruptGuard guard;
  WaitForLineStatus(base, kLsrHoldingEmpty);
  UartOut(base, kUartData, 0);
  WaitForLineStatus(base, kLsrHoldingEmpty);
  UartOut(base, kUartLineControl, lineControl | kLcrBreak);
  WaitForLineStatus(base, kLsrTransmitterEmpty);
  UartOut(base, kUartLineControl, lineControl);
}
