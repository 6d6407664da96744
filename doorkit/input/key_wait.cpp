#include "doorkit/input/key_wait.h"

#include <algorithm>
#include <string>

#include "base/timers.h"
#include "comm/port.h"
#include "console/format.h"
#include "doorkit/bbs/record_fields.h"
#include "doorkit/display/display_file.h"
#include "doorkit/input/carrier.h"
#include "doorkit/input/key_input.h"
#include "doorkit/input/keyboard_buffer.h"
#include "doorkit/input/time_left.h"
#include "doorkit/link/remote_link.h"
#include "doorkit/output/output.h"
#include "doorkit/session.h"
#include "doorkit/sysop/sysop_keys.h"
#include "doorkit/visit_log.h"
#include "pc/crt/console.h"

namespace {

constexpr int kWarningMinutesLeft = 2;
// Polls for the rest of a remote cursor sequence after an escape.
constexpr int kSequencePolls = 1999;
// Longer than a character at 300 bps and a TCP segment's delay on a
// loopback or local network, short enough that a lone Esc is not felt;
// waited in short pauses, with a look for the rest after each.
constexpr uint16_t kSequenceRestMs = 50;
constexpr uint16_t kSequenceLookMs = 1;

// Up one line, two bells, the warning, then back down and left by the
// warning's length to where the cursor was.
void WarnAboveCursor(const std::string& warning) {
  WriteText(PString("\x1b[1A"));
  WriteText(PString("\a\a"));
  WriteText(PString(warning + "\x1b" + "[1B" + "\x1b" + "[" +
                    std::string(IntToStr(static_cast<int32_t>(warning.size()), 0).view()) + "D"));
}

void WarnInactivity() {
  WarnAboveCursor(
      "Warning: Inactivity timeout in " +
      std::string(IntToStr(kInactivityTimeoutSeconds - kInactivityWarningSeconds, 0).view()) +
      " sec.");
}

[[noreturn]] void EndForTimeLimit() {
  NoteEndReason("the caller's time limit expired");
  SetPipeColour(7, 0);
  NewLine();
  WriteText(PString("Your time limit has expired, please call back tomorrow."));
  EndSession();
}

[[noreturn]] void EndForInactivity() {
  NoteEndReason("inactivity time-out");
  PString directory =
      RecordString(DoorSession.configRecord, kConfigRecordSize, kDisplayDirectoryOffset);
  DisplayFile(PString(std::string(directory.view()) + "TIMEOUT"), false);
  NewLine();
  DoorSession.expandPipeCodes = true;
  WriteText(PString("|07MORBiN: Inactivity occured at " + std::string(TimeString('E').view())));
  WriteText(PString(" on " + std::string(DateString('L').view()) + "."));
  EndSession();
}

void WatchTimeLimit() {
  if (!DoorSession.timeLimitActive) return;
  int16_t left = TimeLeft();
  if (left == kWarningMinutesLeft && !DoorSession.twoMinuteWarned) {
    DoorSession.twoMinuteWarned = true;
    WarnAboveCursor("Warning: Less then 2 minutes remaining for this call.");
  } else if (left <= 0) {
    // Time already past its end (the sysop lowered the limit below the
    // minutes gone) ends the visit as well.
    EndForTimeLimit();
  }
}

// Ticks until the first thing the wait watches by the clock falls due: the
// inactivity warning (until given), the time-out, the time limit's next
// minute. Carrier and keys come as they come.
int32_t TicksToNextWatch() {
  const TickTimer& timer = DoorSession.inactivityTimer;
  int32_t ticks = TicksUntilElapsedSeconds(timer, kInactivityTimeoutSeconds);
  if (!DoorSession.inactivityWarned) {
    ticks = std::min(ticks, TicksUntilElapsedSeconds(timer, kInactivityWarningSeconds));
  }
  if (DoorSession.timeLimitActive) ticks = std::min(ticks, TicksToNextMinute());
  return ticks;
}

}  // namespace

uint8_t WaitKey() {
  for (;;) {
    // Each period of the wait starts here; a consumed sysop key restarts it.
    uint8_t key = 0;
    DoorSession.lastKeyRemote = true;
    SetTimerSeconds(DoorSession.inactivityTimer, kInactivityTimeoutSeconds);
    DoorSession.inactivityWarned = false;
    bool restart = false;
    while (!restart) {
      EndIfCarrierLost();
      bool gotByte = false;
      if (pc::ConsoleKeyPressed()) {
        key = ReadLocalKey();
        gotByte = true;
        DoorSession.lastKeyRemote = false;
        if (!DoorSession.sysopKeysOff && HandleSysopKey(key)) {
          restart = true;
          continue;
        }
      } else if (!DoorSession.localMode && PortDriver.ReceiveReady(*DoorSession.port)) {
        ReceiveByte(key);
        gotByte = true;
      }
      // A round that read something has work to do, also when what it read
      // is ignored like no key (a caller's NUL): the slice is given away
      // only by rounds that found nothing, so ignoring a byte costs no wait.
      if (!gotByte) ReleaseTimeSliceFor(TicksToNextWatch());
      if (ElapsedSeconds(DoorSession.inactivityTimer) >= kInactivityWarningSeconds &&
          !DoorSession.inactivityWarned) {
        DoorSession.inactivityWarned = true;
        WarnInactivity();
      }
      WatchTimeLimit();
      if (ElapsedSeconds(DoorSession.inactivityTimer) >= kInactivityTimeoutSeconds) {
        EndForInactivity();
      }
      if (key != 0) return key;
    }
  }
}

uint8_t GetKey() {
  uint8_t key = WaitKey();
  if (DoorSession.lastKeyRemote && key == kKeyEsc) {
    bool waiting = false;
    for (int i = 0; i < kSequencePolls && !waiting; ++i) waiting = KeyWaiting();
    // However fast the polls ran, the rest of the sequence gets a moment of
    // machine time to arrive: it may come in the next TCP segment, or one
    // character time later on a slow line.
    for (uint16_t waitedMs = 0; !waiting && waitedMs < kSequenceRestMs;
         waitedMs += kSequenceLookMs) {
      DelayMs(kSequenceLookMs);
      waiting = KeyWaiting();
    }
    if (waiting) {
      key = WaitKey();
      if (key == '[') {
        key = WaitKey();
        switch (key) {
          case 'A':
          case 'a':
            return kKeyUp;
          case 'B':
          case 'b':
            return kKeyDown;
          case 'C':
          case 'c':
            return kKeyRight;
          case 'D':
          case 'd':
            return kKeyLeft;
          case 'H':
          case 'h':
            return kKeyHome;
          case 'K':
          case 'k':
            return kKeyEnd;
          default:
            break;
        }
      }
    }
  }
  // Terminals of today send DEL for their Backspace key; a caller's DEL is
  // taken as the Backspace the line editor knows, so it never lands in the
  // wall as an invisible character.
  if (DoorSession.lastKeyRemote && key == kRemoteDelete) key = kKeyBackspace;
  DropKeyboardTypeAhead();
  return key;
}
