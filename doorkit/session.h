// The door kit's one program-wide state record. Every kit module and the door
// itself read and write it directly; it lives in static storage for the whole
// run and is never allocated or freed.
#pragma once
#include <cstdint>

#include "base/pstring.h"
#include "base/timers.h"
#include "comm/port.h"
#include "doorkit/bbs/bbs_fields.h"
#include "pc/runtime/text_file.h"

struct HayesModem;

constexpr uint16_t kLinkBufferBytes = 5000;

// The six colour sequences the BBS configuration holds: capacity 10 each, at
// these offsets of the configuration record.
constexpr int kBbsColourCount = 6;
constexpr uint16_t kBbsColourOffsets[kBbsColourCount] = {0x780, 0x78B, 0x796, 0x7A1, 0xE4E, 0xE59};
constexpr uint8_t kBbsColourCapacity = 10;

// What the local output path writes through.
enum LocalOutputMode : uint8_t { kLocalOutputEmulator = 0, kLocalOutputDosConsole = 1 };

struct DoorSessionState {
  // Modes and switches.
  bool localMode = true;
  bool ansiEnabled = false;
  bool carrierCheck = true;
  bool quietLocal = false;
  uint8_t localOutputMode = kLocalOutputEmulator;
  pc::TextFile consoleFile;
  bool expandPipeCodes = true;
  bool expandMacros = true;
  bool expandColourCodes = true;
  bool sysopKeysOff = false;
  bool timeLimitActive = true;
  uint8_t nodeNumber = 0;

  // Found at start-up.
  bool dropFileLoaded = false;
  bool configLoaded = false;
  // The drop record and the configuration were built from another BBS's
  // text drop file (DOOR32.SYS, DOOR.SYS, DORINFOn.DEF): the kit's own BBS
  // files are then neither read nor written.
  bool textDropFile = false;
  FixedString<79> bbsDirectory;
  bool monochrome = false;
  uint8_t startTextAttr = 0;
  uint8_t startVideoMode = 0;
  void (*savedExitHandler)() = nullptr;

  // The BBS's records, kept whole so that every byte the kit does not use
  // goes back unchanged.
  uint8_t dropRecord[kDropRecordSize] = {};
  uint8_t configRecord[kConfigRecordSize] = {};
  uint8_t conferenceRecord[kConferenceRecordSize] = {};
  int16_t timeLimit = 0;
  // The DOS date and time at which the drop file was read: the call's start.
  uint16_t startYear = 0;
  uint16_t startMonth = 0;
  uint16_t startDay = 0;
  uint16_t startHour = 0;
  uint16_t startMinute = 0;

  // Remote link.
  ComPort* port = nullptr;
  bool uartInUse = false;
  HayesModem* modem = nullptr;
  uint16_t receiveBufferSize = kLinkBufferBytes;
  uint16_t transmitBufferSize = kLinkBufferBytes;
  UartState shellPortState;

  // Key wait and time watch.
  TickTimer inactivityTimer;
  bool inactivityWarned = false;
  bool twoMinuteWarned = false;
  bool lastKeyRemote = false;

  // Local screen.
  bool statusBarShown = false;
  uint8_t statusBarPage = 0;
  uint8_t statusBarColour = 0;
  uint8_t statusBarHighlight = 4;
  uint8_t statusBarBackground = 15;
  bool tallTextMode = false;
  PString doorTitle;
  uint8_t savedColumn = 0;
  uint8_t savedRow = 0;
  uint8_t savedAttr = 0;

  // Line input.
  bool inputEscaped = false;
};

extern DoorSessionState DoorSession;

// Puts every field back to its load-time value (a fresh run; tests).
void ResetDoorSession();

// bbsColour1 to bbsColour6 (n = 1 to 6), read from and written into the
// configuration record.
PString BbsColour(int n);
void SetBbsColour(int n, const PString& sequence);
// The six sequences a door uses without a BBS configuration: light grey,
// light blue, white, blue, yellow and light cyan.
void SetDefaultBbsColours();
