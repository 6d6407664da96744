// The emulator's byte-by-byte parser. It can stop after any byte: the end
// of a write leaves the state as it is.
#include <array>
#include <string_view>

#include "console/ansi_emulator.h"
#include "console/speaker.h"
#include "pc/crt/console.h"

AnsiEmulator ansiEmulator;

namespace {

constexpr uint8_t kBell = 7;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kFormFeed = 12;
constexpr uint8_t kEscape = 27;
constexpr uint8_t kLowNibble = 0x0F;

// Bytes that Normal state hands to the console as they are; a run of them
// goes in one write.
constexpr std::array<bool, 256> PlainBytes() {
  std::array<bool, 256> plain{};
  for (int ch = 0; ch < 256; ++ch) plain[ch] = true;
  plain[kBell] = plain[kLineFeed] = plain[kFormFeed] = plain[kEscape] = false;
  return plain;
}
constexpr std::array<bool, 256> kPlainByte = PlainBytes();

size_t PlainRunLength(std::string_view text) {
  size_t n = 0;
  while (n < text.size() && kPlainByte[static_cast<uint8_t>(text[n])]) ++n;
  return n;
}

// A line feed in black: the row a scroll brings in never shows the current
// background.
void WriteLineFeedInBlack() {
  uint8_t kept = pc::consoleAttr;
  pc::consoleAttr = kept & kLowNibble;
  pc::ConsoleWriteChar(kLineFeed);
  pc::consoleAttr = kept;
}

void ProcessNormal(uint8_t ch) {
  switch (ch) {
    case kEscape:
      ansiEmulator.parserState = ParserState::Escape;
      break;
    case kLineFeed:
      WriteLineFeedInBlack();
      break;
    case kFormFeed:
      pc::ClearConsoleWindow();
      break;
    case kBell:
      LocalBeep();
      break;
    default:
      pc::ConsoleWriteChar(ch);
      break;
  }
  ansiEmulator.replayBuffer.Truncate(0);
}

// The characters since the escape go to the screen as they are.
void RejectSequence() {
  pc::ConsoleWrite(ansiEmulator.replayBuffer.view());
  ResetParser();
}

void ProcessParameterChar(uint8_t ch) {
  AnsiEmulator& e = ansiEmulator;
  if (ch >= '0' && ch <= '9') {
    e.paramText[e.paramIndex - 1].push_back(static_cast<char>(ch));
    e.parserState = ParserState::Number;
  } else if (ch == '=' || ch == '?') {
    // Private-mode markers carry nothing the emulator uses.
  } else if (ch == ';') {
    if (e.parserState == ParserState::Separator) return RejectSequence();
    e.parserState = ParserState::Separator;
    if (++e.paramIndex > kAnsiParamCount) RejectSequence();
  } else {
    ExecuteSequence(ch);
    ResetParser();
  }
}

}  // namespace

void ResetParser() {
  AnsiEmulator& e = ansiEmulator;
  e.replayBuffer.Truncate(0);
  for (int i = 0; i < kAnsiParamCount; ++i) {
    e.paramText[i].Truncate(0);
    e.paramDefaulted[i] = false;
  }
  e.paramIndex = 1;
  e.parserState = ParserState::Normal;
}

void ProcessAnsiChar(uint8_t ch) {
  AnsiEmulator& e = ansiEmulator;
  e.replayBuffer.push_back(static_cast<char>(ch));
  switch (e.parserState) {
    case ParserState::Normal:
      ProcessNormal(ch);
      break;
    case ParserState::Escape:
      if (ch == '[') {
        e.parserState = ParserState::Bracket;
      } else {
        RejectSequence();
      }
      break;
    case ParserState::Bracket:
    case ParserState::Separator:
    case ParserState::Number:
      ProcessParameterChar(ch);
      break;
  }
}

void WriteAnsiLocal(const PString& text) {
  std::string_view rest = text.view();
  while (!rest.empty()) {
    // In Normal state the replay buffer is empty and plain bytes only reach
    // the console, so a run of them is one console write.
    if (ansiEmulator.parserState == ParserState::Normal) {
      size_t plain = PlainRunLength(rest);
      if (plain > 0) {
        pc::ConsoleWrite(rest.substr(0, plain));
        rest.remove_prefix(plain);
        continue;
      }
    }
    ProcessAnsiChar(static_cast<uint8_t>(rest.front()));
    rest.remove_prefix(1);
  }
}
