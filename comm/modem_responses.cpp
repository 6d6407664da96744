#include <string_view>

#include "base/text_helpers.h"
#include "comm/modem.h"
#include "comm/port_waits.h"

namespace {

constexpr size_t kMatchedAnswerLength = 30;
constexpr uint8_t kBlankLimit = 32;  // bytes up to this are blanks
constexpr uint16_t kSpeedBitsMask = 0x03FE;
constexpr uint16_t kErrorCorrectedBit = 0x0001;
constexpr size_t kCodeEntryBytes = 4;
constexpr std::string_view kConnectWord = "CONNECT";

struct SpeedBit {
  uint16_t bit;
  int32_t speed;
};
constexpr SpeedBit kSpeedBits[] = {{4, 600},   {8, 1200},   {16, 2400},   {32, 4800},
                                   {64, 7200}, {128, 9600}, {256, 12000}, {512, 14400}};

// A decimal number of digits only that fits the limit; false otherwise.
bool ParseDecimal(std::string_view text, int64_t limit, int64_t& value) {
  if (text.empty()) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
    if (value > limit) return false;
  }
  return true;
}

// The received line without the end-of-line character it may have kept.
std::string_view WithoutTerminator(const PString& line, char terminator) {
  std::string_view view = line.view();
  if (!view.empty() && view.back() == terminator) view.remove_suffix(1);
  return view;
}

void ReceiveLine(HayesModem& modem, PString& line, char terminator, uint16_t timeoutTicks) {
  char set[1] = {terminator};
  ReceiveStringWait(*modem.port, line, 0, Terminators(std::string_view(set, 1)), timeoutTicks);
}

}  // namespace

PString TrimBlanks(const PString& text) {
  std::string_view view = text.view();
  while (!view.empty() && uint8_t(view.front()) <= kBlankLimit) view.remove_prefix(1);
  while (!view.empty() && uint8_t(view.back()) <= kBlankLimit) view.remove_suffix(1);
  return PString(view);
}

int32_t SpeedFromBits(uint16_t speedBits) {
  uint16_t bits = speedBits & kSpeedBitsMask;
  for (const SpeedBit& s : kSpeedBits) {
    if (s.bit == bits) return s.speed;
  }
  return 0;
}

uint16_t ResultStatus(uint8_t result) {
  switch (result) {
    case kResultOk:
      return kCommOk;
    case kResultConnect:
      return kModemConnect;
    case kResultRing:
      return kModemRing;
    case kResultNoCarrier:
      return kModemNoCarrier;
    case kResultError:
      return kModemError;
    case kResultNoDialtone:
      return kModemNoDialtone;
    case kResultBusy:
      return kModemBusy;
    case kResultNoAnswer:
      return kModemNoAnswer;
    default:
      return kModemNotRecognised;
  }
}

uint8_t MatchResponseText(const HayesModem& modem, const PString& text) {
  PString upper = UpperText(text);
  std::string_view copy = upper.view();
  const uint8_t* entry = modem.responseTable;
  size_t bestLength = 0;
  uint8_t best = kResultUnknown;
  while (entry[0] != 0) {
    uint8_t length = entry[0];
    std::string_view word(reinterpret_cast<const char*>(entry + 1), length - 1);
    if (copy.find(word) != std::string_view::npos) {
      if (word.size() > bestLength) {
        bestLength = word.size();
        best = entry[length];
      }
      if (word.size() == copy.size()) break;
    }
    entry += length + 1;
  }
  return best;
}

int32_t ParseConnectSpeed(const HayesModem& modem, const PString& text) {
  PString upper = UpperText(text);
  std::string_view view = upper.view();
  size_t at = view.find(kConnectWord);
  if (at == std::string_view::npos) return 0;
  view.remove_prefix(at + kConnectWord.size());
  size_t end = view.find_first_of(std::string_view{&modem.responseCR, 1});
  end = std::min(end, view.find(modem.speedTerminator));
  PString figure = TrimBlanks(PString(view.substr(0, end)));
  int64_t speed = 0;
  return ParseDecimal(figure.view(), INT32_MAX, speed) ? int32_t(speed) : 0;
}

void ReadModemResponse(HayesModem& modem, PString& text, int16_t& numericCode,
                       uint16_t timeoutTicks) {
  ComPort& port = *modem.port;
  text = PString();
  numericCode = -1;
  DrainTransmit(port, timeoutTicks);
  if (CommStatus != kCommOk) return;
  for (;;) {
    uint8_t first = 0;
    PeekCharWait(port, first, 1, timeoutTicks);
    if (CommStatus != kCommOk) return;
    if (!modem.commandPrefix.empty() && first == uint8_t(modem.commandPrefix[0])) {
      // The modem's echo of the command: skip the line.
      ReceiveLine(modem, text, modem.responseCR, timeoutTicks);
      if (CommStatus != kCommOk) return;
      continue;
    }
    if (first == uint8_t(modem.responseCR)) {
      modem.verboseResponse = true;
      ReceiveLine(modem, text, modem.responseLF, timeoutTicks);  // the opening line break
      if (CommStatus != kCommOk) return;
      ReceiveLine(modem, text, modem.responseLF, timeoutTicks);
      if (CommStatus != kCommOk) return;
      if (WithoutTerminator(text, modem.responseLF) == std::string_view(&modem.responseCR, 1)) {
        ReceiveLine(modem, text, modem.responseLF, timeoutTicks);  // a blank line before it
        if (CommStatus != kCommOk) return;
      }
      text = TrimBlanks(text);
      return;
    }
    if (IsDigit(first)) {
      modem.verboseResponse = false;
      ReceiveLine(modem, text, modem.responseCR, timeoutTicks);
      if (CommStatus != kCommOk) return;
      text = TrimBlanks(text);
      int64_t code = 0;
      if (!ParseDecimal(text.view(), INT16_MAX, code)) {
        PortDriver.ReportError(port, Reported(kModemNotRecognised));
        return;
      }
      numericCode = int16_t(code);
      return;
    }
    PortDriver.ReportError(port, Reported(kModemNotRecognised));
    FlushReceive(port);
    return;
  }
}

void ClassifyModemResponse(HayesModem& modem, uint16_t timeoutTicks) {
  modem.lastResponse = PString();
  modem.lastNumericCode = -1;
  int16_t numericCode = -1;
  ReadModemResponse(modem, modem.text, numericCode, timeoutTicks);
  if (CommStatus != kCommOk) return;

  uint8_t result;
  if (modem.verboseResponse) {
    modem.text.Truncate(kMatchedAnswerLength);
    result = MatchResponseText(modem, modem.text);
    if (result == kResultConnect) {
      modem.connectSpeed = ParseConnectSpeed(modem, modem.text);
      modem.errorCorrected =
          !modem.ecMarker.empty() &&
          modem.text.view().find(modem.ecMarker.view()) != std::string_view::npos;
    }
    modem.lastResponse = TrimBlanks(modem.text);
  } else {
    modem.lastNumericCode = numericCode;
    result = kResultUnknown;
    uint16_t speedBits = 0;
    const uint8_t* entry = modem.numericCodeTable;
    for (size_t i = 0; i == 0 || entry[0] != 0; ++i, entry += kCodeEntryBytes) {
      if (entry[0] == uint8_t(numericCode & 0xFF)) {
        speedBits = uint16_t(entry[1] << 8 | entry[2]);
        result = entry[3];
        break;
      }
    }
    if (result == kResultConnect) {
      modem.connectSpeed = SpeedFromBits(speedBits);
      modem.errorCorrected = speedBits & kErrorCorrectedBit;
    }
  }

  uint16_t status = ResultStatus(result);
  if (status == kModemNotRecognised) PortDriver.ReportError(*modem.port, Reported(status));
  CommStatus = status;
  switch (status) {
    case kModemNoCarrier:
    case kModemNoDialtone:
    case kModemBusy:
    case kModemNoAnswer:
    case kModemError:
      PortDriver.ReportError(*modem.port, Reported(status));
      break;
    default:
      break;
  }
}
