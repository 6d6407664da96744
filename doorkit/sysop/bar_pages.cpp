#include "doorkit/sysop/bar_pages.h"

#include <string>

#include "console/format.h"
#include "doorkit/bbs/record_fields.h"
#include "doorkit/input/time_left.h"
#include "doorkit/session.h"
#include "doorkit/sysop/status_bar.h"

const char* const kKitCreditLine =
    " \xC4\xC4^[^ Using ^MORBiN^ Version 2.67 \xC4 the door kit of ^PC-Express^ nodes "
    "^]^\xC4\xC4";

namespace {

constexpr uint8_t kNameWidth = 30;
constexpr uint8_t kCommentWidth = 45;
constexpr uint8_t kCountWidth = 5;
constexpr uint8_t kMegabyteWidth = 5;
constexpr uint8_t kByteCountWidth = 11;
constexpr uint8_t kBaudWidth = 5;
constexpr uint8_t kLockRateWidth = 6;
constexpr uint8_t kCpsWidth = 4;
constexpr int32_t kBytesPerMegabyte = 1000000;

// Text fields of the drop record, inserted as they are or padded and cut.
std::string Text(uint16_t offset) {
  return RecordString(DoorSession.dropRecord, kDropRecordSize, offset).str();
}
std::string Padded(uint16_t offset, uint8_t width) {
  return PadRight(RecordString(DoorSession.dropRecord, kDropRecordSize, offset), width, ' ').str();
}
// Numbers right-aligned in their width.
std::string Number(int32_t value, uint8_t width) { return IntToStr(value, width).str(); }
std::string Word(uint16_t offset, uint8_t width) {
  return Number(RecordWord(DoorSession.dropRecord, kDropRecordSize, offset), width);
}
std::string Dword(uint16_t offset, uint8_t width) {
  return Number(RecordDword(DoorSession.dropRecord, kDropRecordSize, offset), width);
}
std::string Megabytes(uint16_t offset) {
  return Number(RecordDword(DoorSession.dropRecord, kDropRecordSize, offset) / kBytesPerMegabyte,
                kMegabyteWidth);
}

BarPageLines UserPage() {
  return {
      " User [^" + Padded(DropOffset("user"), kNameWidth) + "^][^" +
          Padded(DropOffset("location"), kNameWidth) + "^]  Vip [ ]",
      " Comment [^" + Padded(DropOffset("comment"), kCommentWidth) + "^]  Help F5-F8   Chat [ ]"};
}

BarPageLines CountsPage() {
  return {" LvL [^" + Word(DropOffset("security"), kLevelFieldWidth) + "^] UL(#/Mb) [^" +
              Word(DropOffset("uploads"), kCountWidth) + "^/^" + Megabytes(DropOffset("upbytes")) +
              "^] Posted  [^" + Word(DropOffset("posted"), kCountWidth) + "^] Calls [^" +
              Word(DropOffset("calls"), kCountWidth) + "^]",
          " Min [^" + Number(TimeLeft(), kMinutesFieldWidth) + "^] DL(#/Mb) [^" +
              Word(DropOffset("downloads"), kCountWidth) + "^/^" +
              Megabytes(DropOffset("downbytes")) + "^] Recived [^" +
              Word(DropOffset("received"), kCountWidth) + "^] Kill User [ ]"};
}

BarPageLines BytesPage() {
  return {" UL Week [^" + Dword(DropOffset("upbytesweek"), kByteCountWidth) +
              "^]      UL Month [^" + Dword(DropOffset("upbytesmonth"), kByteCountWidth) +
              "^]      Byte Cred [^" + Dword(DropOffset("bytecredit"), kByteCountWidth) + "^]",
          " DL Week [^" + Dword(DropOffset("downbytesweek"), kByteCountWidth) +
              "^]      DL Month [^" + Dword(DropOffset("downbytesmonth"), kByteCountWidth) +
              "^]      File Cred [^" + Word(DropOffset("filecredit"), kByteCountWidth) + "^]"};
}

BarPageLines LinePage() {
  return {
      " Baud rate  [^" + Dword(DropOffset("baud"), kBaudWidth) + "^] Top UL CPS [^" +
          Word(DropOffset("topupcps"), kCpsWidth) + "^] Lastdate [^" +
          Text(DropOffset("lastdate")) + "^] First date [^" + Text(DropOffset("firstdate")) + "^]",
      " Lock rate [^" + Dword(DropOffset("lockrate"), kLockRateWidth) + "^] Top DL CPS [^" +
          Word(DropOffset("topdowncps"), kCpsWidth) + "^] Lasttime [^" +
          Text(DropOffset("lasttime")) + "^] Birthdate  [^" + Text(DropOffset("birthdate")) + "^]"};
}

// The help pages never change.
constexpr const char* kHelpPages[][2] = {
    {" Alt: [^C^]hat    Send [^G^]arbage    [^H^]ang Up    [^Q^]uit Door    Clean [^S^]creen",
     "      [^T^]ype File    [^Z^]end File  [^J^]ump 2 Dos [^L^]ockout"},
    {" Shift: [^\x18^] Inc Time 1 Min    [^\x1A^] Inc Time 5 Min    To Inc Acx 5 [^Page Up^]",
     "        [^\x19^] Dec Time 1 Min    [^\x1B^] Dec Time 5 Min    To Dec Acx 5 [^Page Down^]"},
    {" Shift: [^Insert^] Toggle Vip  User    [^Home^] Will Send Bell To Wpke User Up ;)",
     "        [^Delete^] Toggle Kill User    [^End^]  Toggle 25/43/50 Screen Lines Mode"},
    {" [^F1^]..[^F4^] Information  [^F5^] Help: Alt Keys  [^F6^] Help: Arrow/PgUp/PgDn Keys",
     " [^F7^] Help: Ins/Home/Del/End Keys  [^F9^] About Door  [^F10^] Removes The Bar"},
};
constexpr uint8_t kFirstHelpPage = 5;
constexpr uint8_t kAboutPage = 9;

void MarkIfSet(uint16_t flagOffset, uint8_t colour, uint8_t column, uint8_t row) {
  if (RecordByte(DoorSession.dropRecord, kDropRecordSize, flagOffset) == 0) return;
  DrawBarField(colour, DoorSession.statusBarBackground, column, row,
               PString(std::string_view(&kBarMarkGlyph, 1)));
}

}  // namespace

BarPageLines BuildBarPage(uint8_t page) {
  switch (page) {
    case 1:
      return UserPage();
    case 2:
      return CountsPage();
    case 3:
      return BytesPage();
    case 4:
      return LinePage();
    case kAboutPage:
      return {DoorSession.doorTitle, PString(kKitCreditLine)};
    default:
      break;
  }
  if (page >= kFirstHelpPage && page < kAboutPage) {
    const auto& help = kHelpPages[page - kFirstHelpPage];
    return {PString(help[0]), PString(help[1])};
  }
  return {};
}

void DrawBarMarks(uint8_t page) {
  if (page == 1) {
    MarkIfSet(DropOffset("vip"), kVipMarkColour, kVipMarkColumn, kVipMarkRow);
    MarkIfSet(DropOffset("chatrequest"), kAlertMarkColour, kChatMarkColumn, kChatMarkRow);
  } else if (page == 2) {
    MarkIfSet(DropOffset("kill"), kAlertMarkColour, kKillMarkColumn, kKillMarkRow);
  }
}
