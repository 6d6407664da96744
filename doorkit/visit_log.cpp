#include "doorkit/visit_log.h"

#include <algorithm>
#include <string>

#include "doorkit/bbs/bbs_files.h"
#include "doorkit/bbs/record_fields.h"
#include "doorkit/link/runtime_error_text.h"
#include "doorkit/session.h"
#include "pc/core/interrupts.h"
#include "pc/core/memory.h"
#include "pc/dos/machine_log_service.h"
#include "pc/runtime/error_numbers.h"
#include "pc/runtime/exit.h"
#include "pc/runtime/transfer_area.h"

namespace {

constexpr uint8_t kMultiplex = 0x2F;
constexpr uint16_t kDropUser = DropOffset("user");
constexpr uint16_t kDropPortNumber = DropOffset("port");
constexpr int kLowByteMask = 0xFF;  // the error level DOS gets, the run-time error's number

pc::ExitProcedure savedExitProcedure = nullptr;
std::string endReason;

// The reason an end with this error level has when no one said another.
std::string_view UsualReason(int level) {
  switch (level) {
    case 0:
      return "normal end";
    case pc::kLevelHangup:
      return "the caller's line went away";
    case pc::kLevelBreak:
      return "Ctrl-Break, or the program was asked to stop";
    default:
      return "";
  }
}

void LogVisitEnd() {
  pc::exitProc = savedExitProcedure;
  // An error the kit's handler did not get to report (one raised in the
  // handler itself): the runtime reports it after this.
  if (pc::RunTimeErrorPending()) {
    uint8_t number = static_cast<uint8_t>(pc::exitCode & kLowByteMask);
    LogError("run-time error: " +
             RunTimeErrorText(number, pc::errorAddr.segment, pc::errorAddr.offset));
    endReason = "a run-time error";
  }
  int level = pc::exitCode & kLowByteMask;
  std::string reason = endReason.empty() ? std::string(UsualReason(level)) : endReason;
  LogLine("end: error level " + std::to_string(level) + (reason.empty() ? "" : ", " + reason));
  endReason.clear();
}

// The visit runs locally because a BBS file could not be read: the sysop
// is told which, and that it matters when the drop file asked for the line.
void LogLocalFallback(bool lineAsked) {
  if (!DoorSession.dropFileLoaded) {
    LogLine("no drop file " + NodeFileName(kDropFileBase).str() +
            " could be read: running locally");
  } else if (!DoorSession.configLoaded && lineAsked) {
    LogError("the drop file asks for the caller's line, but the configuration " +
             NodeFileName(kConfigFileBase).str() + " could not be read: running locally");
  }
}

}  // namespace

void LogLine(std::string_view text) {
  pc::TransferArea area;
  if (area.segment() == 0) return;
  uint16_t length = static_cast<uint16_t>(std::min<size_t>(text.size(), pc::kMostLogLineBytes));
  pc::CopyToMemory(area.segment(), 0, text.data(), length);
  pc::Regs regs;
  regs.set_ah(pc::kMachineLogMultiplex);
  regs.set_al(pc::kMachineLogWriteLine);
  regs.ds = area.segment();
  regs.si = 0;
  regs.cx = length;
  pc::CallInterrupt(kMultiplex, regs);
}

void LogError(std::string_view text) { LogLine("error: " + std::string(text)); }

void NoteEndReason(std::string_view reason) { endReason = reason; }

void ForgetEndReason() { endReason.clear(); }

void ChainVisitEndLog() {
  savedExitProcedure = pc::exitProc;
  pc::exitProc = LogVisitEnd;
}

void LogVisitStart(bool lineAsked) {
  std::string text = "start: node " + std::to_string(DoorSession.nodeNumber) + ", ";
  if (DoorSession.dropFileLoaded) {
    text += "caller \"" + RecordString(DoorSession.dropRecord, kDropRecordSize, kDropUser).str() +
            "\", ";
  } else {
    text += "no caller known, ";
  }
  if (DoorSession.localMode) {
    text += "local";
  } else {
    text += "line COM" +
            std::to_string(RecordByte(DoorSession.dropRecord, kDropRecordSize, kDropPortNumber));
  }
  if (DoorSession.timeLimitActive)
    text += ", " + std::to_string(DoorSession.timeLimit) + " minutes";
  LogLine(text);
  LogLocalFallback(lineAsked);
}
