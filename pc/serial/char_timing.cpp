#include "pc/serial/char_timing.h"

#include "pc/core/clock.h"
#include "pc/serial/uart_registers.h"

namespace pc {

namespace {
constexpr int kFiveDataBits = 5;
constexpr uint32_t kDivisorOfZero = 65536;
}  // namespace

int HalfBitsPerCharacter(uint8_t lineControl) {
  int dataBits = kFiveDataBits + (lineControl & kLcrWordLengthMask);
  int halfBits = 2 * (1 + dataBits);  // start bit and data
  if (lineControl & kLcrParityEnable) halfBits += 2;
  if (lineControl & kLcrTwoStopBits)
    halfBits += dataBits == kFiveDataBits ? 3 : 4;
  else
    halfBits += 2;
  return halfBits;
}

uint32_t BitsPerSecondForDivisor(uint16_t divisor) {
  uint32_t d = divisor ? divisor : kDivisorOfZero;
  return uint32_t(kUartBaseBitsPerSecond / d);
}

int64_t UartCharTimeNs(uint16_t divisor, uint8_t lineControl) {
  int64_t d = divisor ? divisor : kDivisorOfZero;
  // halfBits / 2 bit times of d / 115200 s each.
  return HalfBitsPerCharacter(lineControl) * d * kNsPerSecond / (2 * kUartBaseBitsPerSecond);
}

int64_t CharTimeNs(uint32_t bitsPerSecond, int halfBitsPerCharacter) {
  if (bitsPerSecond == 0) bitsPerSecond = 1;
  return halfBitsPerCharacter * kNsPerSecond / (2 * int64_t(bitsPerSecond));
}

}  // namespace pc
