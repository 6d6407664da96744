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

PString RatioTypeText() {
  uint16_t type = DropFieldWord(DropOffset("ratiotype"));
  return type < kRatioTypeNames.size() ? PString(kRatioTypeNames[type]) : PString();
}

PString ComputerTypeText() { return ComputerTypeName(DropFieldWord(DropOffset("computertype"))); }

// A conference the list does not hold gives nothing rather than the name
// of whichever conference was read last.
PString ConferenceNameText() {
  if (!LoadConference(DropFieldByte(DropOffset("conference")))) return PString();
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
  return DoorSession.localMode ? PString("Local") : Number(DropFieldDword(DropOffset("baud")));
}

PString Nothing() { return PString(); }

const MacroEntry kMacros[] = {
    {"USERNAME@", DropText<DropOffset("user")>},
    {"LOCATION@", DropText<DropOffset("location")>},
    {"BOARDNAME@", ConfigText<ConfigOffset("board")>},
    {"SYSOP@", ConfigText<ConfigOffset("sysop")>},
    {"BBSLOCATION@", ConfigText<ConfigOffset("bbslocation")>},
    {"KITVERSION@", [] { return PString(kKitVersion); }},
    {"SECLEVELS@", DropWordText<DropOffset("security")>},
    {"PHONENR@", DropText<DropOffset("phone")>},
    {"LASTTIME@", DropText<DropOffset("lasttime")>},
    {"LASTDATE@", DropText<DropOffset("lastdate")>},
    {"LASTCONF@", DropWordText<DropOffset("lastconf")>},
    {"MPOSTED@", DropWordText<DropOffset("posted")>},
    {"MRECIVED@", DropWordText<DropOffset("received")>},
    {"UPS@", DropWordText<DropOffset("uploads")>},
    {"DOWNS@", DropWordText<DropOffset("downloads")>},
    {"RATIO@", DropWordText<DropOffset("ratio")>},
    {"RATIOTYPE@", RatioTypeText},
    {"COMPUTERTYPE@", ComputerTypeText},
    {"TIMEDAY@", DropWordText<DropOffset("timeday")>},
    {"TOPUPCPS@", DropWordText<DropOffset("topupcps")>},
    {"TOPDOWNCPS@", DropWordText<DropOffset("topdowncps")>},
    {"DOWNBDAY@", DropDwordText<DropOffset("downbytestoday")>},
    {"UPK@", DropDwordText<DropOffset("upbytes")>},
    {"DOWNK@", DropDwordText<DropOffset("downbytes")>},
    {"CONFNAME@", ConferenceNameText},
    {"CALLS@", DropWordText<DropOffset("calls")>},
    {"TIMELEFT@", TimeLeftText},
    {"DATE@", [] { return DateString('M'); }},
    {"TIME@", [] { return TimeString('E'); }},
    {"NODENR@", [] { return Number(DropFieldByte(DropOffset("node"))); }},
    {"TOTALSCALLS@", TotalCallsText},
    {"TODAYCALLS@", TodayCallsText},
    {"BAUD@", BaudText},
    {"MOREOFF@", Nothing},
    {"MOREON@", Nothing},
    {"CLS@", Nothing, true},
};

}  // namespace

std::span<const MacroEntry> MacroTable() { return kMacros; }
