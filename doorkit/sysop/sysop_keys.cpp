#include "doorkit/sysop/sysop_keys.h"

#include "console/bios_screen.h"
#include "doorkit/input/key_input.h"
#include "doorkit/link/remote_link.h"
#include "doorkit/output/output.h"
#include "doorkit/sysop/status_bar.h"
#include "doorkit/sysop/sysop_actions.h"
#include "doorkit/visit_log.h"

namespace {

constexpr int kTimeStepSmall = 1;
constexpr int kTimeStepLarge = 5;

// The keys that count only with Shift held.
bool HandleShiftedKey(uint8_t key) {
  switch (key) {
    case kKeyIns:
      ToggleVipFlag();
      return true;
    case kKeyDel:
      ToggleKillFlag();
      return true;
    case kKeyHome:
      WriteText(PString("\a"));
      return true;
    case kKeyEnd:
      ToggleScreenLines();
      return true;
    case kKeyPgUp:
      ChangeSecurityLevel(kLevelStep);
      return true;
    case kKeyPgDn:
      ChangeSecurityLevel(-kLevelStep);
      return true;
    case kKeyUp:
      ChangeTimeLimit(kTimeStepSmall);
      return true;
    case kKeyDown:
      ChangeTimeLimit(-kTimeStepSmall);
      return true;
    case kKeyRight:
      ChangeTimeLimit(kTimeStepLarge);
      return true;
    case kKeyLeft:
      ChangeTimeLimit(-kTimeStepLarge);
      return true;
    default:
      return false;
  }
}

}  // namespace

bool HandleSysopKey(uint8_t key) {
  if (key >= kKeyF1 && key <= kKeyF10) {
    ShowBarPage(static_cast<uint8_t>(key - kKeyF1 + 1));
    return true;
  }
  switch (key) {
    case kKeyAltC:
      SysopChat();
      return true;
    case kKeyAltG:
      SendGarbage();
      return true;
    case kKeyAltH:
      NoteEndReason("the sysop hung up");
      EndSession();
    case kKeyAltJ:
      JumpToDos();
      return true;
    case kKeyAltL:
      LockCallerOut();
    case kKeyAltQ:
      ThrowCallerOut();
    case kKeyAltS:
      ClearScreen();
      return true;
    case kKeyAltT:
      TypeFilePrompt();
      return true;
    default:
      break;
  }
  return ShiftKeyDown() && HandleShiftedKey(key);
}
