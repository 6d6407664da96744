// The sysop's ways of ending the caller's visit, and the visit to DOS.
#include <string>

#include "base/timers.h"
#include "console/format.h"
#include "doorkit/bbs/record_fields.h"
#include "doorkit/display/display_file.h"
#include "doorkit/link/remote_link.h"
#include "doorkit/output/output.h"
#include "doorkit/session.h"
#include "doorkit/sysop/sysop_actions.h"
#include "doorkit/visit_log.h"
#include "pc/runtime/exit.h"
#include "shell/env_table.h"
#include "shell/swap_exec.h"

namespace {

constexpr int kThrowOutLevel = 1;
constexpr int kCountdownFrom = 5;
constexpr uint16_t kCountdownStepMs = 200;
constexpr uint8_t kWhite = 15;
constexpr uint8_t kBlack = 0;

}  // namespace

void JumpToDos() {
  WriteText(PString("SysOp has left the building..."));
  PutEnvVar(PString("PROMPT=Type \"EXIT\" to return to MORBiN Version 2.67$_$p$g"));
  // The shell pauses the remote link itself; what the caller typed
  // meanwhile is dropped with the rest.
  RunShellCommand(PString());
  PurgeAll();
  WriteText(PString("Thnx for waiting."));
}

void LockCallerOut() {
  NoteEndReason("the sysop locked the caller out");
  SetRecordWord(DoorSession.dropRecord, kDropRecordSize, DropOffset("security"), 0);
  PString directory =
      RecordString(DoorSession.configRecord, kConfigRecordSize, kDisplayDirectoryOffset);
  DisplayFile(directory + std::string_view("LOCKOUT"), false);
  EndSession();
}

void ThrowCallerOut() {
  NoteEndReason("the sysop threw the caller out");
  SetPipeColour(kWhite, kBlack);
  ClearScreen();
  WriteLine(PString("\a"));
  WriteLine(PString("The Sysop is throwing you out of the door!"));
  WriteLine("Standby as control returns to " +
            RecordString(DoorSession.configRecord, kConfigRecordSize, ConfigOffset("board")));
  for (int n = kCountdownFrom; n >= 1; --n) {
    WriteText(IntToStr(n, 1) + std::string_view(" "));
    DelayMs(kCountdownStepMs);
  }
  WriteText(PString("Poff!"));
  pc::Halt(kThrowOutLevel);
}
