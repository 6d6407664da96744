#include "pc/serial/modem_results.h"

namespace pc {

namespace {

struct ConnectCode {
  uint32_t bitsPerSecond;
  int number;
};
constexpr ConnectCode kConnectCodes[] = {
    {1200, 5},   {2400, 10},  {4800, 11},  {9600, 12},  {7200, 13},   {12000, 14},
    {14400, 15}, {19200, 16}, {38400, 17}, {57600, 18}, {115200, 19},
};

constexpr int kLevelSpeeds = 1;
constexpr int kLevelNoDialTone = 2;
constexpr int kLevelBusy = 3;
constexpr int kLevelAll = 4;

}  // namespace

std::string ResultText(ModemResult result, uint32_t connectBitsPerSecond) {
  switch (result) {
    case ModemResult::kOk:
      return "OK";
    case ModemResult::kConnect:
      return connectBitsPerSecond ? "CONNECT " + std::to_string(connectBitsPerSecond) : "CONNECT";
    case ModemResult::kRing:
      return "RING";
    case ModemResult::kNoCarrier:
      return "NO CARRIER";
    case ModemResult::kError:
      return "ERROR";
    case ModemResult::kNoDialTone:
      return "NO DIALTONE";
    case ModemResult::kBusy:
      return "BUSY";
    case ModemResult::kNoAnswer:
      return "NO ANSWER";
  }
  return "ERROR";
}

int ResultNumber(ModemResult result, uint32_t connectBitsPerSecond) {
  if (result == ModemResult::kConnect) {
    for (const ConnectCode& c : kConnectCodes)
      if (c.bitsPerSecond == connectBitsPerSecond) return c.number;
  }
  return int(result);
}

ModemResult ResultAtLevel(ModemResult result, int level) {
  switch (result) {
    case ModemResult::kNoDialTone:
      return level == kLevelNoDialTone || level >= kLevelAll ? result : ModemResult::kNoCarrier;
    case ModemResult::kBusy:
      return level >= kLevelBusy ? result : ModemResult::kNoCarrier;
    case ModemResult::kNoAnswer:
      return level >= kLevelSpeeds ? result : ModemResult::kNoCarrier;
    default:
      return result;
  }
}

}  // namespace pc
