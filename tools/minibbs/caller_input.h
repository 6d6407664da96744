// What a telnet caller types, with the protocol taken out: option
// negotiation, subnegotiation and commands are dropped, a doubled IAC is a
// data byte, and the end-of-line forms (CR LF, CR NUL, a lone CR or LF) are
// one Enter. Stops and resumes at any byte.
#pragma once
#include <cstdint>
#include <string>

namespace minibbs {

struct CallerInput {
  enum class State { kData, kCarriageReturn, kCommand, kOption, kSubnegotiation, kSubIac };
  State state = State::kData;
};

// Bytes of one key press; kEnter for an end of line; kNone when the byte
// was part of the protocol.
constexpr int kNone = -1;
constexpr int kEnter = '\r';

// Takes one byte from the caller; returns the character it completes.
int FeedCallerByte(CallerInput& input, uint8_t byte);

// A line being typed, with echo: printable characters up to maxLength are
// kept, Backspace and DEL take the last one back.
struct LineEditor {
  std::string text;
  size_t maxLength = 30;
  bool done = false;
};
// Applies one character; returns what to echo to the caller.
std::string EditLine(LineEditor& line, int character);

}  // namespace minibbs
