// The Hayes command layer over one open port: AT commands from a command
// table, the modem's answer read in verbose or numeric form and turned into
// a result code, a connect speed and an error-correction flag, and the two
// ways of hanging up.
#pragma once
#include <cstdint>

#include "base/pstring.h"
#include "comm/port.h"

// Result codes.
constexpr uint8_t kResultOk = 0;
constexpr uint8_t kResultConnect = 1;
constexpr uint8_t kResultRing = 2;
constexpr uint8_t kResultNoCarrier = 3;
constexpr uint8_t kResultError = 4;
constexpr uint8_t kResultNoDialtone = 6;
constexpr uint8_t kResultBusy = 7;
constexpr uint8_t kResultNoAnswer = 8;
constexpr uint8_t kResultVoice = 9;
constexpr uint8_t kResultUnknown = 99;

// Command codes of the built-in table.
constexpr int16_t kModemAnswer = 1;
constexpr int16_t kModemRepeat = 2;
constexpr int16_t kModemDial = 4;
constexpr int16_t kModemHook = 7;
constexpr int16_t kModemReset = 16;
constexpr int16_t kModemEscape = 21;
constexpr int16_t kNoArgument = -1;

// Command flags.
constexpr uint8_t kCommandPrefixed = 1;
constexpr uint8_t kCommandTerminated = 2;
constexpr uint8_t kCommandLongWait = 4;

// Status codes of the modem layer.
constexpr uint16_t kCommUnknownCommand = 2931;
constexpr uint16_t kModemNotRecognised = 9940;
constexpr uint16_t kModemConnect = 9941;
constexpr uint16_t kModemRing = 9942;
constexpr uint16_t kModemNoCarrier = 9943;
constexpr uint16_t kModemNoDialtone = 9944;
constexpr uint16_t kModemBusy = 9945;
constexpr uint16_t kModemNoAnswer = 9947;
constexpr uint16_t kModemError = 9950;

// Program-wide settings: the defaults of each new modem record and two
// values every modem shares.
extern uint16_t defaultResponseTicks;      // 182: 10 s
extern uint16_t defaultLongResponseTicks;  // 1092: 60 s for answer and dial
extern uint16_t defaultShortWaitTicks;     // 2
extern char defaultSpeedTerminator;        // '/'
extern uint16_t interCharDelayMs;          // 10: before each command character
extern int32_t dtrDropTicks;               // 8: DTR held low to hang up

// The three built-in tables, packed as the layer reads them.
extern const uint8_t* const kHayesCommands;
extern const uint8_t* const kHayesResponses;
extern const uint8_t* const kHayesCodes;

struct HayesModem {
  ComPort* port = nullptr;
  PString text;  // the command being sent or the answer line being read
  bool verboseResponse = false;
  bool waitForResponse = true;
  char responseCR = '\r';
  char responseLF = '\n';
  char speedTerminator = '/';
  uint16_t responseTicks = 182;
  uint16_t longResponseTicks = 1092;
  uint16_t shortWaitTicks = 2;
  FixedString<10> commandPrefix = "AT";
  char commandTerminator = '\r';
  uint16_t commandFlags = 0;
  PString lastResponse;
  int16_t lastNumericCode = -1;
  FixedString<10> ecMarker;
  bool errorCorrected = false;
  const uint8_t* commandTable = nullptr;
  const uint8_t* responseTable = nullptr;
  const uint8_t* numericCodeTable = nullptr;
  int32_t connectSpeed = 0;
};

void CreateModem(HayesModem*& modem, ComPort& port);
void DisposeModem(HayesModem*& modem);
void SendModemCommand(HayesModem& modem, int16_t code, int16_t argument);
void ExecuteModemText(HayesModem& modem, const PString& text);
void TransmitModemText(HayesModem& modem, PString text);
void ReadModemResponse(HayesModem& modem, PString& text, int16_t& numericCode,
                       uint16_t timeoutTicks);
void ClassifyModemResponse(HayesModem& modem, uint16_t timeoutTicks);
void EscapeToCommandMode(HayesModem& modem);
void HangUp(HayesModem& modem, int16_t argument, bool byDtr);

uint8_t MatchResponseText(const HayesModem& modem, const PString& text);
int32_t ParseConnectSpeed(const HayesModem& modem, const PString& text);
int32_t SpeedFromBits(uint16_t speedBits);
uint16_t ResultStatus(uint8_t result);
PString TrimBlanks(const PString& text);
