// The modem's result codes, as words (V1) and as numbers (V0).
#pragma once
#include <cstdint>
#include <string>

namespace pc {

enum class ModemResult {
  kOk = 0,
  kConnect = 1,
  kRing = 2,
  kNoCarrier = 3,
  kError = 4,
  kNoDialTone = 6,
  kBusy = 7,
  kNoAnswer = 8,
};

// The text of a result. For kConnect with a speed: "CONNECT 2400"; with
// speed 0 (result level X0): "CONNECT".
std::string ResultText(ModemResult result, uint32_t connectBitsPerSecond);
// The number of a result. CONNECT at 1200 is 5 and at 2400 is 10, as every
// Hayes-compatible modem has it; the higher speeds follow the common
// extended numbering (4800 11, 9600 12, 7200 13, 12000 14, 14400 15,
// 19200 16, 38400 17, 57600 18, 115200 19); other speeds give plain 1.
int ResultNumber(ModemResult result, uint32_t connectBitsPerSecond);
// The result as the X level reports it: X0 and X1 report busy, no dial tone
// and (X0) no answer as NO CARRIER; X2 adds NO DIALTONE, X3 BUSY, X4 both.
// Speeds after CONNECT come with X1 and up.
ModemResult ResultAtLevel(ModemResult result, int level);

}  // namespace pc
