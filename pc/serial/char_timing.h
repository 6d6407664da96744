// How long a character takes on the wire: start bit, data bits, parity bit
// and stop bits at the programmed speed (10 bit times for 8N1).
#pragma once
#include <cstdint>

namespace pc {

// Bit times of one character, counted in half bits because five data bits
// with "two" stop bits send one and a half.
int HalfBitsPerCharacter(uint8_t lineControl);
// Speed of a divisor. The baud generator counts a divisor of 0 as 65536.
uint32_t BitsPerSecondForDivisor(uint16_t divisor);
int64_t UartCharTimeNs(uint16_t divisor, uint8_t lineControl);
int64_t CharTimeNs(uint32_t bitsPerSecond, int halfBitsPerCharacter);

}  // namespace pc
