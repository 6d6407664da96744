// A native program's view of its standard handles, through int 21h as a
// DOS program has it: what a handle is (4400h) and its bytes read and
// written through a transfer area in the program's own memory.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace host {

constexpr uint16_t kStdIn = 0;
constexpr uint16_t kStdOut = 1;
constexpr uint16_t kStdErr = 2;

enum class HandleKind : uint8_t {
  kConsoleIn,    // the CON device, as the keyboard
  kConsoleOut,   // the CON device, as the screen
  kOtherDevice,  // NUL or another character device
  kFile,         // a disk file
  kClosed,       // no open handle
};

// What the handle is, by 4400h's device information: kConsoleIn or
// kConsoleOut for CON as the side asked for (input: forInput).
HandleKind KindOfHandle(uint16_t handle, bool forInput);

// Where the transfer area lies: PSP:80h, the area that held the command
// tail (the tail is read before).
struct TransferArea {
  uint16_t segment = 0;
  uint16_t offset = 0x80;
  uint16_t bytes = 0x80;
};

// Reads up to the area's size (3Fh); empty at the end or on an error.
std::string ReadHandle(const TransferArea& area, uint16_t handle);
// Writes all of bytes (40h) piece by piece; false when DOS wrote less.
bool WriteHandle(const TransferArea& area, uint16_t handle, std::string_view bytes);

}  // namespace host
