// DOOR.SYS, 52 lines (the older form stops after line 31). The lines the
// kit takes:
//    1 COMn: the port, COM0: local       19 minutes left this call
//    2 the connection speed             20 graphics: GR (or RIP) ANSI, NG none
//    4 the node                         21 the screen's length in lines
//    5 the locked speed (once Y or N)   24 the conference left for the door
//   10 the caller's full name           28 files uploaded
//   11 where the caller calls from      29 files downloaded
//   12 the home phone                   30 kilobytes downloaded today
//   15 the security level               32 the birth date
//   16 the number of calls              35 the sysop's name
//   17 the date of the last call        36 the caller's alias
//   45 the time of the last call        48, 49 kilobytes up- and downloaded
//   50 the sysop's comment on the user  52 messages left
// The password (line 14) is never kept.
#include <cstdint>

#include "base/text_helpers.h"
#include "doorkit/bbs/record_fields.h"
#include "doorkit/bbs/text_drop_lines.h"

namespace {

constexpr int kOlderLineCount = 31;
constexpr int kLineCount = 52;

enum DoorSysLine : int {
  kComPort = 1,
  kSpeed = 2,
  kNodeLine = 4,
  kLockedSpeed = 5,
  kFullName = 10,
  kCallingFrom = 11,
  kHomePhone = 12,
  kSecurity = 15,
  kTimesOn = 16,
  kLastDate = 17,
  kMinutesLeft = 19,
  kGraphics = 20,
  kPageLength = 21,
  kConference = 24,
  kUploads = 28,
  kDownloads = 29,
  kKilobytesToday = 30,
  kBirthDate = 32,
  kSysopName = 35,
  kAlias = 36,
  kLastTime = 45,
  kKilobytesUp = 48,
  kKilobytesDown = 49,
  kComment = 50,
  kMessagesLeft = 52,
};

constexpr std::string_view kAnsiGraphics[] = {"GR", "RIP"};

bool SaysAnsi(std::string_view graphics) {
  PString mode = UpperText(PString(graphics));
  for (std::string_view ansi : kAnsiGraphics) {
    if (mode.view() == ansi) return true;
  }
  return false;
}

// Shown numbers: line, field, and the factor from the file's unit.
struct ShownLine {
  int line;
  BbsField field;
  int64_t multiplier;
};
constexpr ShownLine kShownNumbers[] = {
    {kSpeed, BbsFieldNamed(kDropFields, "baud"), 1},
    {kLockedSpeed, BbsFieldNamed(kDropFields, "lockrate"), 1},
    {kSecurity, BbsFieldNamed(kDropFields, "security"), 1},
    {kTimesOn, BbsFieldNamed(kDropFields, "calls"), 1},
    {kPageLength, BbsFieldNamed(kDropFields, "screenlength"), 1},
    {kConference, BbsFieldNamed(kDropFields, "conference"), 1},
    {kUploads, BbsFieldNamed(kDropFields, "uploads"), 1},
    {kDownloads, BbsFieldNamed(kDropFields, "downloads"), 1},
    {kKilobytesToday, BbsFieldNamed(kDropFields, "downbytestoday"), kKilobyte},
    {kKilobytesUp, BbsFieldNamed(kDropFields, "upbytes"), kKilobyte},
    {kKilobytesDown, BbsFieldNamed(kDropFields, "downbytes"), kKilobyte},
    {kMessagesLeft, BbsFieldNamed(kDropFields, "posted"), 1},
};

struct TextLine {
  int line;
  BbsField field;
};
constexpr TextLine kTexts[] = {
    {kCallingFrom, BbsFieldNamed(kDropFields, "location")},
    {kHomePhone, BbsFieldNamed(kDropFields, "phone")},
    {kLastTime, BbsFieldNamed(kDropFields, "lasttime")},
    {kComment, BbsFieldNamed(kDropFields, "comment")},
};
constexpr TextLine kDates[] = {
    {kLastDate, BbsFieldNamed(kDropFields, "lastdate")},
    {kBirthDate, BbsFieldNamed(kDropFields, "birthdate")},
};

}  // namespace

void BuildDoorSys(DropLines& lines, const TextDropRecords& records) {
  if (lines.count() < kOlderLineCount) {
    lines.FileFault("has " + std::to_string(lines.count()) + " lines; DOOR.SYS has " +
                    std::to_string(kLineCount) + " (or " + std::to_string(kOlderLineCount) +
                    " in its older form)");
    return;
  }
  CommonDropFacts facts;
  facts.port = lines.ComPort(kComPort, "comm port");
  facts.node = lines.Required(kNodeLine, "node", 0, kMaxDropNode);
  facts.realName = lines.Text(kFullName);
  facts.alias = lines.Text(kAlias);
  facts.minutesLeft = lines.Required(kMinutesLeft, "minutes left", INT64_MIN, INT64_MAX);
  facts.ansi = SaysAnsi(lines.Text(kGraphics));
  PutCommonFacts(records, facts);

  for (const ShownLine& s : kShownNumbers)
    PutShownNumber(records.drop, kDropRecordSize, s.field, lines.Shown(s.line), s.multiplier);
  for (const TextLine& t : kTexts)
    PutText(records.drop, kDropRecordSize, t.field, lines.Text(t.line));
  for (const TextLine& d : kDates)
    PutDate(records.drop, kDropRecordSize, d.field, lines.Text(d.line));
  PutText(records.config, kConfigRecordSize, BbsFieldNamed(kConfigFields, "sysop"),
          lines.Text(kSysopName));
}
