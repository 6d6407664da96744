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
// The speeds the driver accepts: divisor 1 up to 11520.
constexpr int32_t kUartMaxSpeed = int32_t(pc::kUartBaseBitsPerSecond);
constexpr int32_t kUartMinSpeed = 10;

uint8_t LineControlFor(uint8_t parity, uint8_t dataBits, uint8_t stopBits) {
  // Values outside the tables keep within their bit fields.
  uint8_t parityCode = parity < sizeof kParityCodes ? kParityCodes[parity] : kParityCodes[0];
  uint8_t dataCode = uint8_t((dataBits - kMinDataBits) & pc::kLcrWordLengthMask);
  uint8_t stopCode = stopBits == 2 ? pc::kLcrTwoStopBits : 0;
  return uint8_t(parityCode | dataCode | stopCode);
}

void WaitForLineStatus(uint16_t base, uint8_t bit) {
  while ((UartIn(base, pc::kUartLineStatus) & bit) == 0) {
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
      UartOut(base, pc::kUartLineControl, pc::kLcrDlab);
      UartOut(base, pc::kUartDivisorLow, uint8_t(divisor & 0xFF));
      UartOut(base, pc::kUartDivisorHigh, uint8_t(divisor >> 8));
      UartOut(base, pc::kUartLineControl, port.lineControl);
    }
    port.baudRate = speed;
  }
  port.lineControl = LineControlFor(parity, dataBits, stopBits);
  UartOut(base, pc::kUartLineControl, port.lineControl);
  port.parity = parity;
  port.dataBits = dataBits;
  port.stopBits = stopBits;
  if (speed != 0) {
    port.lineStatus = UartIn(base, pc::kUartLineStatus);
    port.modemStatus = UartIn(base, pc::kUartModemStatus);
    UartIn(base, pc::kUartData);
    UartIn(base, pc::kUartInterruptId);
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
        if (UartIn(base, pc::kUartLineStatus) & pc::kLsrTransmitterEmpty) break;
      }
      lineControl = UartIn(base, pc::kUartLineControl);
      UartOut(base, pc::kUartLineControl, pc::kLcrDlab);
      divisor =
          uint16_t(UartIn(base, pc::kUartDivisorLow) | (UartIn(base, pc::kUartDivisorHigh) << 8));
      UartOut(base, pc::kUartLineControl, lineControl);
    }
    port.baudRate = divisor == 0 ? kUartMaxSpeed : kUartMaxSpeed / divisor;
    port.dataBits = uint8_t((lineControl & pc::kLcrWordLengthMask) + kMinDataBits);
    port.stopBits = (lineControl & pc::kLcrTwoStopBits) ? 2 : 1;
    port.parity = kParityFromBits[(lineControl & pc::kLcrParityMask) >> pc::kLcrParityShift];
  }
  speed = port.baudRate;
  parity = port.parity;
  dataBits = port.dataBits;
  stopBits = port.stopBits;
}

void UartSetModemLines(ComPort& port, bool dtr, bool rts) {
  CommStatus = kCommOk;
  port.modemControl = uint8_t(pc::kMcrOut2 | (dtr ? pc::kMcrDtr : 0) | (rts ? pc::kMcrRts : 0));
  UartOut(port.baseAddress, pc::kUartModemControl, port.modemControl);
}

void UartGetModemLines(ComPort& port, bool& dtr, bool& rts) {
  CommStatus = kCommOk;
  port.modemControl = UartIn(port.baseAddress, pc::kUartModemControl);
  dtr = port.modemControl & pc::kMcrDtr;
  rts = port.modemControl & pc::kMcrRts;
}

void UartSendBreak(ComPort& port) {
  CommStatus = kCommOk;
  uint16_t base = port.baseAddress;
  uint8_t lineControl = UartIn(base, pc::kUartLineControl);
  pc::InterruptGuard guard;
  WaitForLineStatus(base, pc::kLsrThrEmpty);
  UartOut(base, pc::kUartData, 0);
  WaitForLineStatus(base, pc::kLsrThrEmpty);
  UartOut(base, pc::kUartLineControl, lineControl | pc::kLcrBreak);
  WaitForLineStatus(base, pc::kLsrTransmitterEmpty);
  UartOut(base, pc::kUartLineControl, lineControl);
}
