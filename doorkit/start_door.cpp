#include "doorkit/start_door.h"

#include "doorkit/bbs/command_line.h"
#include "doorkit/link/exit_handler.h"
#include "doorkit/link/remote_link.h"
#include "doorkit/session.h"
#include "doorkit/visit_log.h"
#include "pc/crt/console.h"
#include "pc/runtime/exit.h"

namespace {

constexpr uint8_t kMonochromeMode = 7;
constexpr uint8_t kMonoBarBackground = 15;

void InstallKitExitHandler() {
  DoorSession.savedExitHandler = pc::exitProc;
  pc::exitProc = KitExitHandler;
}

}  // namespace

void InitDoorKit() { DoorSession.twoMinuteWarned = false; }

void StartDoor() {
  ForgetEndReason();
  InstallKitExitHandler();
  DoorSession.startTextAttr = pc::consoleAttr;
  DoorSession.startVideoMode = pc::CurrentVideoMode();
  if (DoorSession.startVideoMode == kMonochromeMode) DoorSession.monochrome = true;

  ParseCommandLine();

  if (DoorSession.monochrome) {
    DoorSession.statusBarBackground = kMonoBarBackground;
    DoorSession.statusBarColour = 0;
    DoorSession.statusBarHighlight = 0;
  }
  bool lineAsked = !DoorSession.localMode;
  if (!DoorSession.dropFileLoaded || !DoorSession.configLoaded) {
    DoorSession.localMode = true;
    DoorSession.carrierCheck = false;
  }
  // Without a drop file there is no time limit to enforce: the limit and
  // its start time would only be the record's zeros, and a visit started at
  // 00:00 would end at once.
  if (!DoorSession.dropFileLoaded) DoorSession.timeLimitActive = false;
  LogVisitStart(lineAsked);

  if (DoorSession.localMode) {
    DoorSession.carrierCheck = false;
  } else {
    OpenRemoteLink();
  }

  if (!DoorSession.configLoaded) SetDefaultBbsColours();
}
