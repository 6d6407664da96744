#include "doorkit/bbs/command_line.h"

#include <string>

#include "console/format.h"
#include "doorkit/bbs/bbs_files.h"
#include "doorkit/bbs/record_fields.h"
#include "doorkit/output/output.h"
#include "doorkit/session.h"
#include "pc/crt/console.h"
#include "pc/runtime/program_args.h"

namespace {

constexpr size_t kMinSwitchChars = 2;
constexpr char kSwitchMark = '-';
constexpr char kSwitchMarkAlt = '/';
// "-N5": the switch and one digit.
constexpr size_t kNodeSwitchChars = 3;
constexpr uint16_t kDropNode = DropOffset("node");

// Whether this run's command line had "-N".
bool nodeSwitchGiven = false;

char SwitchLetter(const PString& argument) {
  char c = argument[1];
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The switch's letter; error 1 for an argument that is no switch.
char CheckedSwitch(const PString& argument) {
  if (argument.size() < kMinSwitchChars ||
      (argument[0] != kSwitchMark && argument[0] != kSwitchMarkAlt)) {
    AbnormalTermination(kBadArgument);
  }
  return SwitchLetter(argument);
}

// "-N" with one digit after it. Without a digit ("-N", "-NX") the node would
// be a guess, and another node's files could be read and written back, so
// that is error 2 as much as a longer value is.
uint8_t NodeFromSwitch(const PString& argument) {
  if (argument.size() != kNodeSwitchChars) AbnormalTermination(kBadNodeValue);
  char digit = argument[2];
  if (digit < '0' || digit > '9') AbnormalTermination(kBadNodeValue);
  return static_cast<uint8_t>(StrToInt(PString(std::string_view(&digit, 1))));
}

void FirstPass(const PString& argument) {
  switch (CheckedSwitch(argument)) {
    case '?':
      ShowSwitchHelp();
    case 'D':
      pc::consoleViaBios = true;
      break;
    case 'N':
      DoorSession.nodeNumber = NodeFromSwitch(argument);
      nodeSwitchGiven = true;
      break;
    case 'Q':
      DoorSession.quietLocal = true;
      break;
    default:
      break;
  }
}

void SecondPass(const PString& argument) {
  switch (CheckedSwitch(argument)) {
    case 'A':
      DoorSession.ansiEnabled = false;
      break;
    case 'C':
      DoorSession.carrierCheck = false;
      break;
    case 'I':
      SelectInternalEmulator();
      break;
    case 'L':
      DoorSession.localMode = true;
      break;
    case 'T':
      DoorSession.timeLimitActive = false;
      break;
    default:
      break;
  }
}

// A text drop file names the node, unless "-N" did: then the record shows
// the switch's node.
void TakeTextDropFileNode() {
  if (!DoorSession.textDropFile) return;
  if (nodeSwitchGiven) {
    SetRecordByte(DoorSession.dropRecord, kDropRecordSize, kDropNode, DoorSession.nodeNumber);
  } else {
    DoorSession.nodeNumber = RecordByte(DoorSession.dropRecord, kDropRecordSize, kDropNode);
  }
}

}  // namespace

void ParseCommandLine() {
  nodeSwitchGiven = false;
  int count = pc::ParamCount();
  for (int i = 1; i <= count; ++i) FirstPass(PString(pc::ParamStr(i)));
  FindBbsDirectory();
  ReadDropFile();
  ReadBbsConfig();
  TakeTextDropFileNode();
  for (int i = 1; i <= count; ++i) SecondPass(PString(pc::ParamStr(i)));
}
