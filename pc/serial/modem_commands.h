// The modem's command interpreter: collects "AT" command lines from the
// DTE byte by byte and splits a line into commands. Both read outside
// input: the collector keeps a bounded line and can stop at any byte.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

// Longest command line kept after "AT"; a longer one is answered ERROR.
constexpr size_t kMaxCommandLine = 80;

struct CommandCollector {
  enum class State { kIdle, kSawA, kLine };
  State state = State::kIdle;
  std::array<char, kMaxCommandLine> line{};
  size_t length = 0;
  bool overflow = false;
};

enum class CollectResult {
  kNone,        // keep feeding bytes
  kLineReady,   // "AT..." and the end-of-line character: see CollectedLine
  kRepeatLast,  // "A/": run the previous line again
  kOverflow,    // the line ended but was too long
};

// Feeds one byte. endOfLine and backspace are the modem's S3 and S5.
CollectResult CollectCommandByte(CommandCollector& c, uint8_t byte, uint8_t endOfLine,
                                 uint8_t backspace);
std::string_view CollectedLine(const CommandCollector& c);

struct ModemCommand {
  enum class Kind {
    kAction,         // a letter (or &letter) with an optional number
    kSetRegister,    // Sn=v
    kQueryRegister,  // Sn?
    kDial,           // D and the rest of the line
  };
  Kind kind = Kind::kAction;
  char prefix = 0;   // 0 or '&'
  char letter = 0;   // upper case
  int number = -1;   // -1: none given
  int value = 0;     // for kSetRegister
  std::string dial;  // for kDial
};

// Largest number a command takes; longer digit strings are an error.
constexpr int kMaxCommandNumber = 255;

// Splits the text after "AT" into commands. False on a syntax error; the
// commands before the error are in `out`.
bool ParseCommandLine(std::string_view line, std::vector<ModemCommand>& out);

}  // namespace pc
