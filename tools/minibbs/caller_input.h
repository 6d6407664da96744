// What a telnet caller types, with the protocol taken out: option
// negotiation, subnegotiation and commands are dropped, a doubled IAC is a
// data byte, and the end-of-line forms (CR LF, CR NUL, a lone CR or LF) are
// one Enter. The terminal's escape sequences (a cursor key, an answer to a
// question minibbs asked) are taken out too: a cursor position report is
// kept, every other sequence is dropped whole, so none of its bytes can
// become typed text. Stops and resumes at any byte; nothing grows.
#pragma once
#include <cstdint>
#include <string>

namespace minibbs {

struct CursorPosition {
  int row = 0;
  int column = 0;
};

struct CallerInput {
  enum class State { kData, kCarriageReturn, kCommand, kOption, kSubnegotiation, kSubIac };
  State state = State::kData;
  // The terminal's escape sequence being read: after ESC, after ESC "["
  // (a control sequence, ECMA-48 5.4), after ESC "O" (a single shift).
  enum class Sequence { kNone, kEscape, kControl, kSingleShift };
  Sequence sequence = Sequence::kNone;
  int parameters[2] = {};       // the first two numeric parameters, clamped
  int parameterCount = 1;       // parameters begun so far
  bool plainParameters = true;  // digits and ";" only, no intermediate bytes
  CursorPosition report;        // the last cursor position report
};

// Bytes of one key press; kEnter for an end of line; kNone when the byte
// was part of the protocol or of an escape sequence; kCursorReport when it
// completed a cursor position report (its position is in input.report).
constexpr int kNone = -1;
constexpr int kCursorReport = -2;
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
