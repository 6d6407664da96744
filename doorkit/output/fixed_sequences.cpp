// Small senders for fixed sequences, each through WriteText so that both
// screens get them and the carrier check runs.
#include <string>

#include "console/ansi_sequence.h"
#include "console/format.h"
#include "doorkit/output/output.h"
#include "doorkit/session.h"

namespace {
constexpr uint8_t kBackgroundPipeBase = 40;
constexpr std::string_view kEraseDisplay = "\x1b[2J";
constexpr std::string_view kCursorHome = "\x1b[H";
}  // namespace

void SetColour(uint8_t colour) {
  if (!DoorSession.ansiEnabled) return;
  WriteText(PString(std::string(AnsiForeground(colour).view()) + "m"));
}

void SetPipeColour(uint8_t foreground, uint8_t background) {
  if (!DoorSession.ansiEnabled) return;
  bool saved = DoorSession.expandPipeCodes;
  DoorSession.expandPipeCodes = true;
  WriteText(PString("|" + std::string(TwoDigits(foreground).view()) + "|" +
                    std::string(TwoDigits(background + kBackgroundPipeBase).view())));
  DoorSession.expandPipeCodes = saved;
}

// An ANSI-BBS terminal, as the local emulator, homes the cursor on the
// erase; a VT-style terminal (most of what callers use today) leaves it
// where it was, and the next screen would start halfway down. So the
// caller's side gets the home as well; the local screen needs none.
void ClearScreen() {
  WriteText(PString(kEraseDisplay));
  if (DoorSession.localMode) return;
  for (char c : kCursorHome) SendByte(static_cast<uint8_t>(c));
}
void NewLine() { WriteText(PString("\r\n")); }
void SendSaveCursor() { WriteText(PString("\x1b[s")); }
void SendRestoreCursor() { WriteText(PString("\x1b[u")); }
