/*
 * Puts a disk error to the current int 24h handler and turns its reply in AL into an answer the
 * caller allowed.
 */
#include "pc/dos/critical_error.h"

#include "pc/core/interrupts.h"
#include "pc/dos/dos_state.h"
#include "pc/dos/program.h"

namespace pc {

CriticalAnswer RaiseCriticalError(uint8_t drive, uint8_t errorCode, uint8_t allowed) {
  Regs r;
  r.set_ah(uint8_t(allowed | kCriticalAreaData));
  r.set_al(drive);
  r.di = errorCode;
  r.bp = kDosDataSegment;
  r.si = kDiskDeviceHeaderOffset;
  CallInterrupt(kCriticalErrorVector, r);
  auto answer = CriticalAnswer(r.al());
  switch (answer) {
    case CriticalAnswer::kAbort:
      // Control must not come back from here, as it would run on into the retry case.
      EndProgram(0, kEndCriticalError);
    case CriticalAnswer::kRetry:
      return (allowed & kCriticalRetryAllowed) ? answer : CriticalAnswer::kFail;
    case CriticalAnswer::kIgnore:
      return (allowed & kCriticalIgnoreAllowed) ? answer : CriticalAnswer::kFail;
    case CriticalAnswer::kFail:
      break;
  }
  // A reply outside the four answers, such as AL = 7, matches no case and also counts as fail.
  return CriticalAnswer::kFail;
}

}  // namespace pc
