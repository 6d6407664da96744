// The sysop's changes to the caller's record: flags, level and time.
#include <algorithm>

#include "console/format.h"
#include "console/speaker.h"
#include "doorkit/bbs/record_fields.h"
#include "doorkit/input/time_left.h"
#include "doorkit/session.h"
#include "doorkit/sysop/bar_pages.h"
#include "doorkit/sysop/status_bar.h"
#include "doorkit/sysop/sysop_actions.h"

namespace {

constexpr uint8_t kFlagSet = 1;
constexpr uint8_t kFlagClear = 0;

bool PageShown(uint8_t page) {
  return DoorSession.statusBarShown && DoorSession.statusBarPage == page;
}

// The diamond when the flag is set, a blank in the bar's colour when not.
void DrawMark(bool set, uint8_t markColour, uint8_t column, uint8_t row) {
  if (set) {
    DrawBarField(markColour, DoorSession.statusBarBackground, column, row,
                 PString(std::string_view(&kBarMarkGlyph, 1)));
  } else {
    DrawBarField(DoorSession.statusBarColour, DoorSession.statusBarBackground, column, row,
                 PString(" "));
  }
}

bool ToggleFlag(uint16_t offset) {
  bool set = RecordByte(DoorSession.dropRecord, kDropRecordSize, offset) == 0;
  SetRecordByte(DoorSession.dropRecord, kDropRecordSize, offset, set ? kFlagSet : kFlagClear);
  return set;
}

// A step never moves a value the wrong way: one already beyond the limit in
// the step's direction (the BBS may give more) stays where it is.
int StepWithin(int value, int delta, int lowest, int highest) {
  int stepped = value + delta;
  if (delta > 0 && stepped > highest) return std::max(value, highest);
  if (delta < 0 && stepped < lowest) return std::min(value, lowest);
  return stepped;
}

}  // namespace

void ToggleVipFlag() {
  bool set = ToggleFlag(DropOffset("vip"));
  if (PageShown(1)) DrawMark(set, kVipMarkColour, kVipMarkColumn, kVipMarkRow);
  Click();
}

void ToggleKillFlag() {
  bool set = ToggleFlag(DropOffset("kill"));
  // Down for a flag just set, up for one just cleared.
  if (set) {
    SweepSpeaker(kSweepHighHz, kSweepLowHz);
  } else {
    SweepSpeaker(kSweepLowHz, kSweepHighHz);
  }
  if (PageShown(2)) DrawMark(set, kAlertMarkColour, kKillMarkColumn, kKillMarkRow);
}

void ChangeSecurityLevel(int delta) {
  constexpr uint16_t kLevel = DropOffset("security");
  int level = StepWithin(RecordWord(DoorSession.dropRecord, kDropRecordSize, kLevel), delta, 0,
                         kMaxSecurityLevel);
  SetRecordWord(DoorSession.dropRecord, kDropRecordSize, kLevel, static_cast<uint16_t>(level));
  if (PageShown(2)) {
    DrawBarField(DoorSession.statusBarHighlight, DoorSession.statusBarBackground, kLevelFieldColumn,
                 kLevelFieldRow, IntToStr(level, kLevelFieldWidth));
  }
  Click();
}

void ChangeTimeLimit(int delta) {
  DoorSession.timeLimit =
      static_cast<int16_t>(StepWithin(DoorSession.timeLimit, delta, 0, kMaxTimeLimit));
  if (PageShown(2)) {
    DrawBarField(DoorSession.statusBarHighlight, DoorSession.statusBarBackground,
                 kMinutesFieldColumn, kMinutesFieldRow, IntToStr(TimeLeft(), kMinutesFieldWidth));
  }
  Click();
}
