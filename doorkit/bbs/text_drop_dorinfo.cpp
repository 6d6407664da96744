// DORINFOn.DEF, thirteen lines, n the node:
//    1 the BBS's name                    8 the caller's last name
//    2 the sysop's first name            9 where the caller lives
//    3 the sysop's last name            10 graphics: 0 none, 1 and above ANSI
//    4 COMn, COM0 local                 11 the security level
//    5 "2400 BAUD,N,8,1": the speed     12 minutes left
//    6 reserved                         13 -1 (the end of the file)
//    7 the caller's first name
#include <cstdint>
#include <string>

#include "doorkit/bbs/record_fields.h"
#include "doorkit/bbs/text_drop_lines.h"
#include "pc/util/parse_integer.h"

namespace {

constexpr int kLineCount = 13;

enum DorInfoLine : int {
  kBbsName = 1,
  kSysopFirst = 2,
  kSysopLast = 3,
  kComPort = 4,
  kSpeed = 5,
  kFirstName = 7,
  kLastName = 8,
  kCity = 9,
  kGraphics = 10,
  kSecurity = 11,
  kMinutesLeft = 12,
};

// First and last name, or whichever of them there is.
std::string FullName(std::string_view first, std::string_view last) {
  if (first.empty() || last.empty()) return std::string(first.empty() ? last : first);
  return std::string(first) + " " + std::string(last);
}

// The number that opens "2400 BAUD,N,8,1".
std::optional<int64_t> Speed(std::string_view text) {
  return pc::ParseInteger(text.substr(0, text.find_first_of(" \t,")), INT64_MIN, INT64_MAX);
}

}  // namespace

void BuildDorInfo(DropLines& lines, uint8_t node, const TextDropRecords& records) {
  if (lines.count() < kLineCount) {
    lines.FileFault("has " + std::to_string(lines.count()) + " lines; DORINFOn.DEF has " +
                    std::to_string(kLineCount));
    return;
  }
  std::string realName = FullName(lines.Text(kFirstName), lines.Text(kLastName));
  CommonDropFacts facts;
  facts.realName = realName;
  facts.port = lines.ComPort(kComPort, "comm port");
  facts.ansi = lines.Required(kGraphics, "graphics", 0, INT32_MAX) != 0;
  facts.minutesLeft = lines.Required(kMinutesLeft, "minutes left", INT64_MIN, INT64_MAX);
  facts.node = node;
  PutCommonFacts(records, facts);

  PutShownNumber(records.drop, kDropRecordSize, BbsFieldNamed(kDropFields, "baud"),
                 Speed(lines.Text(kSpeed)));
  PutShownNumber(records.drop, kDropRecordSize, BbsFieldNamed(kDropFields, "security"),
                 lines.Shown(kSecurity));
  PutText(records.drop, kDropRecordSize, BbsFieldNamed(kDropFields, "location"), lines.Text(kCity));
  PutText(records.config, kConfigRecordSize, BbsFieldNamed(kConfigFields, "board"),
          lines.Text(kBbsName));
  PutText(records.config, kConfigRecordSize, BbsFieldNamed(kConfigFields, "sysop"),
          FullName(lines.Text(kSysopFirst), lines.Text(kSysopLast)));
}
