#include "pc/serial/modem_commands.h"

#include <cctype>

namespace pc {

namespace {

constexpr char kAttentionA = 'A';
constexpr char kAttentionT = 'T';
constexpr char kRepeatSlash = '/';
constexpr char kExtendedPrefix = '&';
constexpr char kRegisterLetter = 'S';
constexpr char kDialLetter = 'D';
constexpr char kAssign = '=';
constexpr char kQuery = '?';

char Upper(uint8_t byte) { return char(std::toupper(byte)); }

// Reads a decimal number at line[i]; -1 when there is none, -2 when it is
// too large.
int ReadNumber(std::string_view line, size_t& i) {
  if (i >= line.size() || !std::isdigit(uint8_t(line[i]))) return -1;
  int n = 0;
  bool tooLarge = false;
  while (i < line.size() && std::isdigit(uint8_t(line[i]))) {
    n = n * 10 + (line[i] - '0');
    if (n > kMaxCommandNumber) {
      tooLarge = true;
      n = kMaxCommandNumber;
    }
    ++i;
  }
  return tooLarge ? -2 : n;
}

}  // namespace

CollectResult CollectCommandByte(CommandCollector& c, uint8_t byte, uint8_t endOfLine,
                                 uint8_t backspace) {
  switch (c.state) {
    case CommandCollector::State::kIdle:
      if (Upper(byte) == kAttentionA) c.state = CommandCollector::State::kSawA;
      return CollectResult::kNone;
    case CommandCollector::State::kSawA:
      if (Upper(byte) == kAttentionT) {
        c.state = CommandCollector::State::kLine;
        c.length = 0;
        c.overflow = false;
      } else if (byte == kRepeatSlash) {
        c.state = CommandCollector::State::kIdle;
        return CollectResult::kRepeatLast;
      } else if (Upper(byte) != kAttentionA) {
        c.state = CommandCollector::State::kIdle;
      }
      return CollectResult::kNone;
    case CommandCollector::State::kLine:
      if (byte == endOfLine) {
        c.state = CommandCollector::State::kIdle;
        return c.overflow ? CollectResult::kOverflow : CollectResult::kLineReady;
      }
      if (byte == backspace) {
        if (c.length > 0) --c.length;
        return CollectResult::kNone;
      }
      if (c.length < c.line.size())
        c.line[c.length++] = char(byte);
      else
        c.overflow = true;
      return CollectResult::kNone;
  }
  return CollectResult::kNone;
}

std::string_view CollectedLine(const CommandCollector& c) {
  return std::string_view(c.line.data(), c.length);
}

bool ParseCommandLine(std::string_view line, std::vector<ModemCommand>& out) {
  size_t i = 0;
  while (i < line.size()) {
    char ch = Upper(uint8_t(line[i]));
    if (ch == ' ') {
      ++i;
      continue;
    }
    ModemCommand cmd;
    if (ch == kDialLetter) {
      cmd.kind = ModemCommand::Kind::kDial;
      cmd.letter = kDialLetter;
      for (++i; i < line.size(); ++i)
        if (line[i] != ' ') cmd.dial.push_back(line[i]);
      out.push_back(cmd);
      return true;
    }
    if (ch == kExtendedPrefix) {
      cmd.prefix = kExtendedPrefix;
      if (++i >= line.size()) return false;
      ch = Upper(uint8_t(line[i]));
    }
    if (!std::isalpha(uint8_t(ch))) return false;
    cmd.letter = ch;
    ++i;
    cmd.number = ReadNumber(line, i);
    if (cmd.number == -2) return false;
    if (cmd.letter == kRegisterLetter && cmd.prefix == 0 && i < line.size()) {
      if (line[i] == kAssign) {
        ++i;
        cmd.kind = ModemCommand::Kind::kSetRegister;
        cmd.value = ReadNumber(line, i);
        if (cmd.value == -2) return false;
        if (cmd.value == -1) cmd.value = 0;  // "S7=" sets 0, as Hayes modems do
      } else if (line[i] == kQuery) {
        ++i;
        cmd.kind = ModemCommand::Kind::kQueryRegister;
      }
    }
    out.push_back(cmd);
  }
  return true;
}

}  // namespace pc
