// Alt-C: the sysop and the caller type to each other. Every key comes
// through the key wait, so the caller's time, inactivity and carrier are
// still watched and the other sysop keys still work.
#include "doorkit/bbs/record_fields.h"
#include "doorkit/display/display_file.h"
#include "doorkit/input/key_input.h"
#include "doorkit/input/key_wait.h"
#include "doorkit/output/output.h"
#include "doorkit/session.h"
#include "doorkit/sysop/sysop_actions.h"

namespace {

constexpr int kSysopChatColour = 5;
constexpr int kCallerChatColour = 6;

void ShowChatFile(const char* name) {
  PString directory =
      RecordString(DoorSession.configRecord, kConfigRecordSize, kDisplayDirectoryOffset);
  DisplayFile(directory + std::string_view(name), false);
}

}  // namespace

void SysopChat() {
  ShowChatFile("CHATSTART");
  for (;;) {
    uint8_t key = GetKey();
    // A backspace rubs out: back, blank, and the backspace itself after it.
    if (key == kKeyBackspace) WriteText(PString("\x1b[1D "));
    if (key == kKeyEnter) NewLine();
    PString colour = BbsColour(DoorSession.lastKeyRemote ? kCallerChatColour : kSysopChatColour);
    WriteText(colour + static_cast<char>(key));
    if (key == kKeyEsc) break;
  }
  ShowChatFile("CHATEND");
}
