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

// The terminal's sequences (ECMA-48 5.3, 5.4).
constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kControlSequenceIntroducer = '[';  // ESC [ : CSI
constexpr uint8_t kSingleShiftThree = 'O';           // ESC O : SS3
constexpr uint8_t kFirstIntermediate = 0x20;
constexpr uint8_t kLastParameter = 0x3F;
constexpr uint8_t kParameterSeparator = ';';
constexpr uint8_t kLastFinal = 0x7E;
// CPR, cursor position report (ECMA-48 8.3.14): CSI row ; column R.
constexpr uint8_t kCursorPositionReport = 'R';
constexpr int kKeptParameters = 2;  // a report has two; more make no report
constexpr int kParameterCeiling = 9999;

constexpr int kBackspace = 0x08;
constexpr int kDelete = 0x7F;
constexpr int kFirstPrintable = 0x20;
constexpr int kLastPrintable = 0x7E;

void BeginControlSequence(CallerInput& input) {
  input.sequence = CallerInput::Sequence::kControl;
  input.parameters[0] = input.parameters[1] = 0;
  input.parameterCount = 1;
  input.plainParameters = true;
}

// A parameter of a report as ECMA-48 reads it: missing or 0 is 1.
int ReportParameter(int value) { return value == 0 ? 1 : value; }

// One byte of a control sequence; kCursorReport when it ends a report.
int ControlSequenceByte(CallerInput& input, uint8_t byte) {
  if (byte >= '0' && byte <= '9') {
    if (input.parameterCount <= kKeptParameters) {
      int& p = input.parameters[input.parameterCount - 1];
      p = p * 10 + (byte - '0');
      if (p > kParameterCeiling) p = kParameterCeiling;
    }
  } else if (byte == kParameterSeparator) {
    // Counted up to one past those kept.
    if (input.parameterCount <= kKeptParameters) ++input.parameterCount;
  } else if (byte >= kFirstIntermediate && byte <= kLastParameter) {
    input.plainParameters = false;  // a private marker ("?", "<"...) or an intermediate
  } else {                          // the final byte
    input.sequence = CallerInput::Sequence::kNone;
    if (byte == kCursorPositionReport && input.plainParameters &&
        input.parameterCount == kKeptParameters) {
      input.report = CursorPosition{ReportParameter(input.parameters[0]),
                                    ReportParameter(input.parameters[1])};
      return kCursorReport;
    }
  }
  return kNone;
}

// Whether the byte belongs to the escape sequence being read; if so,
// `result` is what it completes (kNone or kCursorReport). A byte that
// breaks the sequence off stands for itself.
bool TakenBySequence(CallerInput& input, uint8_t byte, int& result) {
  using Sequence = CallerInput::Sequence;
  result = kNone;
  // A control or a byte past ASCII breaks any sequence off (Esc pressed
  // and then Enter).
  if (byte < kFirstIntermediate || byte > kLastFinal) {
    input.sequence = Sequence::kNone;
    return false;
  }
  switch (input.sequence) {
    case Sequence::kEscape:
      if (byte == kControlSequenceIntroducer) {
        BeginControlSequence(input);
        return true;
      }
      if (byte == kSingleShiftThree) {
        input.sequence = Sequence::kSingleShift;
        return true;
      }
      // Esc and then a key: the key stands.
      input.sequence = Sequence::kNone;
      return false;
    case Sequence::kSingleShift:  // a function or keypad key: one byte more
      input.sequence = Sequence::kNone;
      return true;
    case Sequence::kControl:
      result = ControlSequenceByte(input, byte);
      return true;
    case Sequence::kNone:
      break;
  }
  return false;
}

// A byte of the caller's data, the protocol taken out.
int DataByte(CallerInput& input, uint8_t byte) {
  int result = kNone;
  if (input.sequence != CallerInput::Sequence::kNone && TakenBySequence(input, byte, result))
    return result;
  if (byte == kEsc) {
    input.sequence = CallerInput::Sequence::kEscape;
    return kNone;
  }
  if (byte == kCr) {
    input.state = CallerInput::State::kCarriageReturn;
    return kEnter;
  }
  if (byte == kLf) return kEnter;
  if (byte == kNul) return kNone;
  return byte;
}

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
      return DataByte(input, byte);
    case State::kCommand:
      if (byte == kIac) {  // a doubled IAC: the data byte FFh
        input.state = State::kData;
        return DataByte(input, byte);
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
  if (line.done || character < 0) return "";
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
