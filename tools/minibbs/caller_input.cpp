#include "tools/minibbs/caller_input.h"

namespace minibbs {

namespace {

// Telnet bytes (RFC 854).
constexpr uint8_t kIac = 255;
constexpr uint8_t kSubBegin = 250;
constexpr uint8_t kSubEnd = 240;
constexpr uint8_t kWill = 251;
constexpr uint8_t kDont = 254;
constexpr uint8_t kCr = '\r';
constexpr uint8_t kLf = '\n';
constexpr uint8_t kNul = 0;

constexpr int kBackspace = 0x08;
constexpr int kDelete = 0x7F;
constexpr int kFirstPrintable = 0x20;
constexpr int kLastPrintable = 0x7E;

}  // namespace

int FeedCallerByte(CallerInput& input, uint8_t byte) {
  using State = CallerInput::State;
  switch (input.state) {
    case State::kCarriageReturn:
      input.state = State::kData;
      // CR LF and CR NUL are the Enter that the CR already gave.
      if (byte == kLf || byte == kNul) return kNone;
      [[fallthrough]];
    case State::kData:
      if (byte == kIac) {
        input.state = State::kCommand;
        return kNone;
      }
      if (byte == kCr) {
        input.state = State::kCarriageReturn;
        return kEnter;
      }
      if (byte == kLf) return kEnter;
      if (byte == kNul) return kNone;
      return byte;
    case State::kCommand:
      if (byte == kIac) {  // a doubled IAC: the data byte FFh
        input.state = State::kData;
        return byte;
      }
      if (byte >= kWill && byte <= kDont) {
        input.state = State::kOption;
      } else if (byte == kSubBegin) {
        input.state = State::kSubnegotiation;
      } else {
        input.state = State::kData;  // a two-byte command (NOP, AYT, GA...)
      }
      return kNone;
    case State::kOption:
      input.state = State::kData;
      return kNone;
    case State::kSubnegotiation:
      if (byte == kIac) input.state = State::kSubIac;
      return kNone;
    case State::kSubIac:
      input.state = byte == kSubEnd ? State::kData : State::kSubnegotiation;
      return kNone;
  }
  return kNone;
}

std::string EditLine(LineEditor& line, int character) {
  if (line.done || character == kNone) return "";
  if (character == kEnter) {
    line.done = true;
    return "\r\n";
  }
  if (character == kBackspace || character == kDelete) {
    if (line.text.empty()) return "";
    line.text.pop_back();
    return "\b \b";
  }
  if (character < kFirstPrintable || character > kLastPrintable) return "";
  if (line.text.size() >= line.maxLength) return "";
  line.text.push_back(char(character));
  return std::string(1, char(character));
}

}  // namespace minibbs
