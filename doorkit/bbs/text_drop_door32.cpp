// DOOR32.SYS, eleven lines:
//    1 comm type: 0 local, 1 serial, 2 telnet
//    2 the comm or socket handle (the program's edge made it COM1)
//    3 the connection speed in bits per second
//    4 the BBS's name
//    5 the caller's user record number
//    6 the caller's real name
//    7 the caller's alias
//    8 the security level
//    9 minutes left
//   10 emulation: 0 ASCII, 1 and above ANSI (1 ANSI, 2 Avatar, 3 RIP, ...)
//   11 the node
#include <cstdint>

#include "doorkit/bbs/record_fields.h"
#include "doorkit/bbs/text_drop_lines.h"

namespace {

enum Door32Line : int {
  kComm = pc::kDoor32CommLine,
  kHandle = pc::kDoor32HandleLine,
  kSpeed = 3,
  kBbsName = 4,
  kRealName = 6,
  kAlias = 7,
  kSecurity = 8,
  kMinutesLeft = 9,
  kEmulation = 10,
  kNodeLine = 11,
};

// The line the edge puts the caller on.
constexpr uint8_t kDoor32Port = 1;

}  // namespace

void BuildDoor32(DropLines& lines, const TextDropRecords& records) {
  if (lines.count() < pc::kDoor32LineCount) {
    lines.FileFault("has " + std::to_string(lines.count()) + " lines; DOOR32.SYS has " +
                    std::to_string(pc::kDoor32LineCount));
    return;
  }
  std::optional<pc::Door32Comm> comm = pc::ParseDoor32Comm(lines.Text(kComm));
  if (!comm) lines.Fault(kComm, "comm type", "is not 0, 1 or 2");
  if (!pc::ParseDoor32Handle(lines.Text(kHandle)))
    lines.Fault(kHandle, "comm handle", "is not a descriptor number");
  CommonDropFacts facts;
  facts.port = comm && *comm != pc::Door32Comm::kLocal ? kDoor32Port : 0;
  facts.realName = lines.Text(kRealName);
  facts.alias = lines.Text(kAlias);
  facts.minutesLeft = lines.Required(kMinutesLeft, "minutes left", INT64_MIN, INT64_MAX);
  facts.ansi = lines.Required(kEmulation, "emulation", 0, INT32_MAX) != 0;
  facts.node = lines.Required(kNodeLine, "node", 0, kMaxDropNode);
  PutCommonFacts(records, facts);

  PutShownNumber(records.drop, kDropRecordSize, BbsFieldNamed(kDropFields, "baud"),
                 lines.Shown(kSpeed));
  PutShownNumber(records.drop, kDropRecordSize, BbsFieldNamed(kDropFields, "security"),
                 lines.Shown(kSecurity));
  PutText(records.config, kConfigRecordSize, BbsFieldNamed(kConfigFields, "board"),
          lines.Text(kBbsName));
}
