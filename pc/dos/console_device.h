// The console device CON: output through the fast console interrupt 29h,
// one byte at a time; input from the keyboard through int 16h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

constexpr uint8_t kFastConsoleVector = 0x29;
constexpr uint8_t kKeyboardVector = 0x16;
constexpr uint8_t kCtrlBreakVector = 0x23;

void ConsoleWriteBytes(const uint8_t* data, size_t count);

// Raw: keys as they come, without echo. Cooked: a line edited at the
// keyboard (backspace takes back a character, Ctrl-C calls int 23h) and
// echoed, ended by Enter and handed out as the line and CR LF over as many
// reads as the caller needs. No keyboard BIOS: nothing is read.
size_t ConsoleReadBytes(uint8_t* data, size_t count, bool raw);

// One line typed at the keyboard, edited and echoed as cooked input is, of
// at most maxChars characters (more are not taken); without its CR.
// Backspace takes back a character, Esc drops the line (a backslash and a
// new line), F1 or Right copies the template's next character and F3 the
// rest of it.
std::string ReadConsoleLine(size_t maxChars, std::string_view templateText = {});

// A key waits in the keyboard buffer, or cooked input waits to be read.
bool ConsoleInputReady();

}  // namespace pc
