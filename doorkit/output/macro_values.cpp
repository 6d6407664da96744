#include "doorkit/output/macro_values.h"

#include <array>

#include "console/format.h"
#include "doorkit/bbs/bbs_call_counter.h"
#include "doorkit/bbs/bbs_files.h"
#include "doorkit/bbs/record_fields.h"
#include "doorkit/session.h"

namespace {

constexpr std::string_view kKitVersion = "2.67";
constexpr std::array<std::string_view, 4> kRatioTypeNames = {"files+bytes", "files only",
                                                             "bytes only", "disabled"};

PString Number(int32_t value) { return IntToStr(value, 0); }

PString DropField(uint16_t offset) {
  return RecordString(DoorSession.dropRecord, kDropRecordSize, offset);
}
uint8_t DropFieldByte(uint16_t offset) {
  return RecordByte(DoorSession.dropRecord, kDropRecordSize, offset);
}
uint16_t DropFieldWord(uint16_t offset) {
  return RecordWord(DoorSession.dropRecord, kDropRecordSize, offset);
}
int32_t DropFieldDword(uint16_t offset) {
  return RecordDword(DoorSession.dropRecord, kDropRecordSize, offset);
}

template <uint16_t Offset>
PString DropText() {
  return DropField(Offset);
}
template <uint16_t Offset>
PString DropWordText() {
  return Number(DropFieldWord(Offset));
}
template <uint16_t Offset>
PString DropDwordText() {
  return Number(DropFieldDword(Offset));
}
template <uint16_t Offset>
PString ConfigText() {
  return RecordString(DoorSession.configRecord, kConfigRecordSize, Offset);
}

consteval uint16_t Drop(std::string_view name) { return BbsFieldOffset(kDropFields, name); }
consteval uint16_t Config(std::string_view name) { return BbsFieldOffset(kConfigFields, name); }

PString RatioTypeText() {
  uint16_t type = DropFieldWord(Drop("ratiotype"));
  return type < kRatioTypeNames.size() ? PString(kRatioTypeNames[type]) : PString();
}

PString ComputerTypeText() { return ComputerTypeName(DropFieldWord(Drop("computertype"))); }

// A conference the list does not hold gives nothing rather than the name
// of whichever conference was read last.
PString ConferenceNameText() {
  if (!LoadConference(DropFieldByte(Drop("conference")))) return PString();
  return RecordString(DoorSession.conferenceRecord, kConferenceRecordSize,
                      BbsFieldOffset(kConferenceFields, "name"));
}

PString TimeLeftText() {
  return Number(RecordSignedWord(DoorSession.dropRecord, kDropRecordSize, kDropTimeLeft));
}

PString TotalCallsText() {
  std::optional<int32_t> calls = TotalCalls();
  return calls ? Number(*calls) : PString();
}

PString TodayCallsText() {
  std::optional<uint16_t> calls = TodayCalls();
  return calls ? Number(*calls) : PString();
}

PString BaudText() {
  return DoorSession.localMode ? PString("Local") : Number(DropFieldDword(Drop("baud")));
}

PString Nothing() { return PString(); }

const MacroEntry kMacros[] = {
    {"USERNAME@", DropText<Drop("user")>},
    {"LOCATION@", DropText<Drop("location")>},
    {"BOARDNAME@", ConfigText<Config("board")>},
    {"SYSOP@", ConfigText<Config("sysop")>},
    {"BBSLOCATION@", ConfigText<Config("bbslocation")>},
    {"KITVERSION@", [] { return PString(kKitVersion); }},
    {"SECLEVELS@", DropWordText<Drop("security")>},
    {"PHONENR@", DropText<Drop("phone")>},
    {"LASTTIME@", DropText<Drop("lasttime")>},
    {"LASTDATE@", DropText<Drop("lastdate")>},
    {"LASTCONF@", DropWordText<Drop("lastconf")>},
    {"MPOSTED@", DropWordText<Drop("posted")>},
    {"MRECIVED@", DropWordText<Drop("received")>},
    {"UPS@", DropWordText<Drop("uploads")>},
    {"DOWNS@", DropWordText<Drop("downloads")>},
    {"RATIO@", DropWordText<Drop("ratio")>},
    {"RATIOTYPE@", RatioTypeText},
    {"COMPUTERTYPE@", ComputerTypeText},
    {"TIMEDAY@", DropWordText<Drop("timeday")>},
    {"TOPUPCPS@", DropWordText<Drop("topupcps")>},
    {"TOPDOWNCPS@", DropWordText<Drop("topdowncps")>},
    {"DOWNBDAY@", DropDwordText<Drop("downbytestoday")>},
    {"UPK@", DropDwordText<Drop("upbytes")>},
    {"DOWNK@", DropDwordText<Drop("downbytes")>},
    {"CONFNAME@", ConferenceNameText},
    {"CALLS@", DropWordText<Drop("calls")>},
    {"TIMELEFT@", TimeLeftText},
    {"DATE@", [] { return DateString('M'); }},
    {"TIME@", [] { return TimeString('E'); }},
    {"NODENR@", [] { return Number(DropFieldByte(Drop("node"))); }},
    {"TOTALSCALLS@", TotalCallsText},
    {"TODAYCALLS@", TodayCallsText},
    {"BAUD@", BaudText},
    {"MOREOFF@", Nothing},
    {"MOREON@", Nothing},
    {"CLS@", Nothing, true},
};

}  // namespace

std::span<const MacroEntry> MacroTable() { return kMacros; }
