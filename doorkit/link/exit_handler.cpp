#include "doorkit/link/exit_handler.h"

#include <string>

#include "console/bios_screen.h"
#include "console/share_mode.h"
#include "console/shared_text_file.h"
#include "doorkit/bbs/bbs_write_back.h"
#include "doorkit/link/remote_link.h"
#include "doorkit/link/runtime_error_text.h"
#include "doorkit/output/output.h"
#include "doorkit/session.h"
#include "doorkit/visit_log.h"
#include "pc/crt/console.h"
#include "pc/runtime/exit.h"
#include "pc/runtime/file_mode.h"
#include "pc/runtime/text_file.h"

namespace {

constexpr char kFrameBar = '\xC4';
constexpr uint16_t kErrorNumberMask = 0xFF;

void ReportRunTimeError(uint8_t number) {
  WriteLine(PString(RunTimeErrorLine(number, pc::errorAddr.segment, pc::errorAddr.offset)));
}

// The framed block both sides see; afterwards the error is forgotten and
// the BBS gets error level 0.
void ReportTrappedError() {
  uint8_t number = static_cast<uint8_t>(pc::exitCode & kErrorNumberMask);
  LogError("run-time error trapped: " +
           RunTimeErrorText(number, pc::errorAddr.segment, pc::errorAddr.offset));
  NoteEndReason("a run-time error was trapped");
  SetPipeColour(7, 0);
  ClearScreen();
  for (int i = 0; i < 3; ++i) NewLine();
  WriteLine(PString("  * MORBiN has trapped a runtime error."));
  NewLine();
  WriteLine(PString("  This is NOT a MORBiN error, MORBiN is just reporting the error so"));
  WriteLine(PString("  you may inform the author of the error or take precautions not to"));
  WriteLine(PString("  let an error in a door ruine your bbs."));
  NewLine();
  WriteLine(PString("  " + std::string(7, kFrameBar) + "[ ERROR INFORMATION ]" +
                    std::string(37, kFrameBar)));
  ReportRunTimeError(number);
  WriteLine(PString("  " + std::string(65, kFrameBar)));
  NewLine();
  pc::exitCode = 0;
  pc::errorAddr = {};
  NewLine();
}

}  // namespace

void KitExitHandler() {
  pc::exitProc = DoorSession.savedExitHandler;
  // The log's end line runs next, even when a step below ends the handler.
  ChainVisitEndLog();
  WriteBackBbsFiles();
  if (pc::RunTimeErrorPending()) ReportTrappedError();
  if (!DoorSession.localMode) ShutDownRemoteLink();
  if (TextFileState(DoorSession.consoleFile) > kTextStateClosed) pc::Close(DoorSession.consoleFile);
  fileOpenMode = pc::kDefaultFileMode;
  // The 43/50-line screen is the same video mode with another font: it is
  // put back too, or the BBS would find its screen in the tall mode.
  if (pc::CurrentVideoMode() != DoorSession.startVideoMode || DoorSession.tallTextMode) {
    pc::SetTextMode(DoorSession.startVideoMode);
    DoorSession.tallTextMode = false;
  }
  pc::consoleAttr = DoorSession.startTextAttr;
  RestoreCursor();
}
