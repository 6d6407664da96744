// Text files on the local console.
#include <string_view>

#include "pc/crt/console.h"
#include "pc/runtime/standard_files.h"

namespace pc {

TextFile Input;
TextFile Output;

namespace {

constexpr uint16_t kStandardInputHandle = 0;
constexpr uint16_t kStandardOutputHandle = 1;
constexpr uint8_t kEnter = 0x0D;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kExtendedKey = 0x00;
constexpr uint8_t kFirstPrintable = 0x20;
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kRubOut = "\b \b";

int WriteToScreen(TextFile& file) {
  ConsoleWrite(std::string_view(reinterpret_cast<const char*>(file.buffer.data()), file.bufferPos));
  file.bufferPos = 0;
  return 0;
}

// A line from the keyboard, echoed, Backspace taking back the last
// character; it comes with its CR LF, as a line of a file would.
int ReadFromKeyboard(TextFile& file) {
  uint16_t lineRoom = uint16_t(file.buffer.size() - kLineEnd.size());
  uint16_t length = 0;
  for (;;) {
    uint8_t key = ConsoleReadKey();
    if (key == kExtendedKey) {
      ConsoleReadKey();  // its scan code: no character
    } else if (key == kEnter) {
      break;
    } else if (key == kBackspace) {
      if (length > 0) {
        --length;
        ConsoleWrite(kRubOut);
      }
    } else if (key >= kFirstPrintable && length < lineRoom) {
      file.buffer[length++] = key;
      ConsoleWriteChar(key);
    }
  }
  ConsoleWrite(kLineEnd);
  for (char ch : kLineEnd) file.buffer[length++] = uint8_t(ch);
  file.bufferPos = 0;
  file.bufferEnd = length;
  return 0;
}

int CloseConsole(TextFile&) { return 0; }

int OpenConsole(TextFile& file) {
  if (file.state == TextState::kInput) {
    file.handle = kStandardInputHandle;
    file.inOut = ReadFromKeyboard;
    file.flush = nullptr;
  } else {
    file.state = TextState::kOutput;
    file.handle = kStandardOutputHandle;
    file.inOut = WriteToScreen;
    file.flush = WriteToScreen;
  }
  file.close = CloseConsole;
  return 0;
}

}  // namespace

void AssignConsole(TextFile& file) {
  Assign(file, "");
  file.open = OpenConsole;
}

}  // namespace pc
