#include <new>
#include <string>

#include "base/heap.h"
#include "base/timers.h"
#include "comm/modem.h"
#include "comm/port_waits.h"

namespace {

// The escape needs this much silence on each side (about 1.5 s).
constexpr int32_t kEscapeGuardTicks = 27;
constexpr uint8_t kMaxCommandLength = 255;

// The command table entry for a code, or nullptr.
const uint8_t* FindCommand(const HayesModem& modem, int16_t code) {
  const uint8_t* entry = modem.commandTable;
  while (entry[0] != 0) {
    uint8_t length = entry[0];
    if (entry[length] == code) return entry;
    entry += length + 1;
  }
  return nullptr;
}

std::string_view CommandText(const uint8_t* entry) {
  return std::string_view(reinterpret_cast<const char*>(entry + 2), entry[0] - 2);
}

// After the escape's second guard time the receive ring may hold the far
// end's echo of the escape, then the modem's answer. The echo's bytes at
// the front are taken; nothing is waited for, since an echo would have come
// during the guard time, and the answer (it starts with a line break or a
// digit) is left for the reading of the answer.
void TakeEscapeEcho(ComPort& port, std::string_view escape) {
  for (char expected : escape) {
    if (!PortDriver.ReceiveReady(port)) return;
    uint8_t byte = 0;
    PortDriver.PeekChar(port, byte, 1);
    if (byte != uint8_t(expected)) return;
    PortDriver.ReceiveChar(port, byte);
  }
}

}  // namespace

void CreateModem(HayesModem*& modem, ComPort& port) {
  CommStatus = kCommOk;
  modem = nullptr;
  if (!AllocChecked(modem, sizeof(HayesModem))) {
    PortDriver.ReportError(port, kCommNoMemory);
    return;
  }
  new (modem) HayesModem{};
  modem->port = &port;
  modem->speedTerminator = defaultSpeedTerminator;
  modem->responseTicks = defaultResponseTicks;
  modem->longResponseTicks = defaultLongResponseTicks;
  modem->shortWaitTicks = defaultShortWaitTicks;
  modem->commandTable = kHayesCommands;
  modem->responseTable = kHayesResponses;
  modem->numericCodeTable = kHayesCodes;
}

void DisposeModem(HayesModem*& modem) {
  if (modem != nullptr) modem->~HayesModem();
  FreeChecked(modem, sizeof(HayesModem));
}

void SendModemCommand(HayesModem& modem, int16_t code, int16_t argument) {
  const uint8_t* entry = FindCommand(modem, code);
  if (entry == nullptr) {
    PortDriver.ReportError(*modem.port, Reported(kCommUnknownCommand));
    return;
  }
  modem.commandFlags = entry[1];
  modem.text = PString(CommandText(entry));
  if (modem.commandFlags & kCommandPrefixed) modem.text = modem.commandPrefix + modem.text;
  if (argument >= 0) modem.text += std::to_string(argument);
  ExecuteModemText(modem, modem.text);
}

void ExecuteModemText(HayesModem& modem, const PString& text) {
  FlushReceive(*modem.port);
  TransmitModemText(modem, text);
  if (CommStatus != kCommOk) return;
  if (modem.waitForResponse) {
    ClassifyModemResponse(modem, (modem.commandFlags & kCommandLongWait) ? modem.longResponseTicks
                                                                         : modem.responseTicks);
  }
  modem.commandFlags = 0;
}

void TransmitModemText(HayesModem& modem, PString text) {
  ComPort& port = *modem.port;
  if (modem.shortWaitTicks != 0) {
    TickTimer pause;
    SetTimerTicks(pause, modem.shortWaitTicks);
    while (!TimedOutOrAborted(port, pause)) {
    }
    if (CommStatus == kCommAborted) {
      PortDriver.ReportError(port, Reported(kCommAborted));
      return;
    }
  }
  bool hasReturn = text.view().find('\r') != std::string_view::npos;
  if ((modem.commandFlags & kCommandTerminated) && !hasReturn && text.size() < kMaxCommandLength) {
    text += modem.commandTerminator;
  }
  for (char c : text) {
    DelayMs(interCharDelayMs);
    PortDriver.TransmitChar(port, uint8_t(c));
  }
}

void EscapeToCommandMode(HayesModem& modem) {
  bool savedWait = modem.waitForResponse;
  modem.waitForResponse = false;
  const uint8_t* entry = FindCommand(modem, kModemEscape);
  if (entry == nullptr) {
    PortDriver.ReportError(*modem.port, Reported(kCommUnknownCommand));
    modem.waitForResponse = savedWait;
    return;
  }
  modem.text = PString(CommandText(entry));
  DelayTicks(kEscapeGuardTicks);
  ExecuteModemText(modem, modem.text);
  DelayTicks(kEscapeGuardTicks);
  // Whether the escape worked is the modem's answer alone: OK, or a
  // time-out when the modem stayed online.
  TakeEscapeEcho(*modem.port, modem.text.view());
  ClassifyModemResponse(modem, modem.shortWaitTicks);
  modem.waitForResponse = savedWait;
}

void HangUp(HayesModem& modem, int16_t argument, bool byDtr) {
  CommStatus = kCommOk;
  if (byDtr) {
    SetDTR(*modem.port, false);
    DelayTicks(dtrDropTicks);
    SetDTR(*modem.port, true);
  } else {
    EscapeToCommandMode(modem);
    SendModemCommand(modem, kModemHook, argument);
  }
  modem.connectSpeed = 0;
}
