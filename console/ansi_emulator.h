// The local ANSI emulator: renders what the door sends to the caller on the
// local console. It understands "\e[", up to five decimal parameters split
// by ";", and one final character; whatever it cannot use it shows as text.
// Positions are window-relative and 1-based, as the console runtime's.
#pragma once
#include <cstdint>

#include "base/pstring.h"

enum class ParserState : uint8_t { Normal, Escape, Bracket, Separator, Number };

constexpr int kAnsiParamCount = 5;
constexpr size_t kAnsiParamDigits = 5;
constexpr size_t kReplayCapacity = 10;
// The screen the emulator assumes, also in 43- and 50-line modes.
constexpr int emuColumns = 80;
constexpr int emuRows = 25;

struct AnsiEmulator {
  ParserState parserState = ParserState::Normal;
  // What came since the escape character (not the escape itself), written
  // out when the sequence is rejected.
  FixedString<kReplayCapacity> replayBuffer;
  FixedString<kAnsiParamDigits> paramText[kAnsiParamCount];
  int16_t paramValue[kAnsiParamCount] = {};
  bool paramDefaulted[kAnsiParamCount] = {};
  int paramIndex = 1;  // 1-based; 6 rejects the sequence
  bool reverseVideo = false;
  bool boldOn = false;
  bool blinkOn = false;
  uint8_t savedCursorX = 1;
  uint8_t savedCursorY = 1;
};

// The one emulator of the program.
extern AnsiEmulator ansiEmulator;

// Every character of text through ProcessAnsiChar. A sequence may be split
// across two writes.
void WriteAnsiLocal(const PString& text);
void ProcessAnsiChar(uint8_t ch);
// Back to Normal with no parameters collected; keeps the parameter values,
// the renditions and the saved position.
void ResetParser();

// Steps of a complete sequence, run by ProcessAnsiChar.
void ConvertParameters(uint8_t final);
// Clamps below at 1; a target outside the window leaves the cursor.
void MoveTo(int x, int y);
void ExecuteSequence(uint8_t final);
// "m": the renditions of parameters 1 to paramIndex.
void SetRenditions();
// Blanks from (x1, y1) to (x2, y2) in reading order, on an 80-column
// screen; the cursor is put back.
void ClearRegion(int x1, int y1, int x2, int y2);
