// What the command line reports: it goes to the local console alone, as
// plain lines, since the port is not open yet.
#include <string>
#include <string_view>

#include "doorkit/bbs/command_line.h"
#include "doorkit/output/standard_output.h"
#include "doorkit/visit_log.h"
#include "pc/runtime/exit.h"

namespace {

constexpr char kRuleChar = '\xC4';
constexpr size_t kRuleLeftChars = 25;
constexpr size_t kRuleRightChars = 24;
constexpr size_t kRuleWidth = 79;
constexpr std::string_view kRuleNotice = "[ MORBiN: free door toolkit ]";
static_assert(1 + kRuleLeftChars + kRuleNotice.size() + kRuleRightChars == kRuleWidth);

constexpr std::string_view kHelpLines[] = {
    "",
    " Valid command line switches for all doors written with MORBiN Version 2.67",
    "",
    " -A  Force no ANSI color switch",
    " -C  Force no carrier checking switch",
    " -D  Force no direct screen writes switch",
    " -L  Force local mode switch",
    " -I  Force internal ansi emulation switch",
    " -N  Node number switch",
    " -T  Time limit override switch",
    " -Q  Local quiet mode switch",
    " -?  This help screen switch",
    "",
};

std::string_view ErrorMessage(uint8_t n) {
  switch (n) {
    case kBadArgument:
      return "Unknown or incorrect argument on command line.";
    case kBadNodeValue:
      return "Invalid or missing value in -N:x. \"x\" should be 0..9";
    default:
      return "";
  }
}

}  // namespace

void ShowSwitchHelp() {
  for (std::string_view line : kHelpLines) WriteStandardOutputLine(line);
  WriteStandardOutputLine(" " + std::string(kRuleLeftChars, kRuleChar) + std::string(kRuleNotice) +
                          std::string(kRuleRightChars, kRuleChar));
  NoteEndReason("the switch help was shown");
  pc::Halt(0);
}

void AbnormalTermination(uint8_t n) {
  WriteStandardOutputLine("");
  WriteStandardOutputLine("MORBiN 2.67: Abnormal termination.");
  WriteStandardOutputLine("ERROR #" + std::to_string(n) + " " + std::string(ErrorMessage(n)));
  WriteStandardOutputLine("");
  WriteStandardOutputLine("Use /? or -? for help with command line switches...");
  WriteStandardOutputLine("");
  LogError("MORBiN 2.67: Abnormal termination. ERROR #" + std::to_string(n) + " " +
           std::string(ErrorMessage(n)));
  NoteEndReason("a command-line error");
  pc::Halt(n);
}
