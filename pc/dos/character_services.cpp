// The character services through standard input and output: 01h, 02h, 06h,
// 07h, 08h, 09h and 0Bh. They follow handles 0 and 1, so they reach the
// console or whatever those handles were redirected to.
#include "pc/core/memory.h"
#include "pc/dos/console_device.h"
#include "pc/dos/dos_state.h"
#include "pc/dos/file_io.h"
#include "pc/dos/handles.h"
#include "pc/dos/services.h"

namespace pc {

namespace {

constexpr uint16_t kStandardInput = 0;
constexpr uint16_t kStandardOutput = 1;
constexpr uint8_t kDirectInputRequest = 0xFF;
constexpr uint8_t kStringEnd = '$';
constexpr uint8_t kInputWaiting = 0xFF;
constexpr uint8_t kNoInput = 0x00;
constexpr size_t kMaxStringBytes = 0x10000;

void PutChar(uint8_t c) {
  size_t put = 0;
  WriteHandle(kStandardOutput, &c, 1, &put);
}

// One character from standard input as it comes (no line editing).
uint8_t GetChar() {
  DosError error = kErrNone;
  SftEntry* in = FileOfHandle(kStandardInput, &error);
  uint8_t c = 0;
  size_t got = 0;
  if (in && in->device == DeviceKind::kCon) {
    ConsoleReadBytes(&c, 1, true);
  } else {
    ReadHandle(kStandardInput, &c, 1, &got);
  }
  return c;
}

bool InputWaiting() {
  DosError error = kErrNone;
  SftEntry* in = FileOfHandle(kStandardInput, &error);
  if (!in) return false;
  if (in->device == DeviceKind::kCon) return ConsoleInputReady();
  return in->device == DeviceKind::kNone;
}

}  // namespace

void DosReadCharEcho(Regs& regs) {
  uint8_t c = GetChar();
  PutChar(c);
  regs.set_al(c);
}

void DosWriteChar(Regs& regs) {
  PutChar(regs.dl());
  regs.set_al(regs.dl());
}

void DosDirectConsole(Regs& regs) {
  if (regs.dl() != kDirectInputRequest) return DosWriteChar(regs);
  bool waiting = InputWaiting();
  regs.set_zero(!waiting);
  regs.set_al(waiting ? GetChar() : 0);
}

void DosReadChar(Regs& regs) { regs.set_al(GetChar()); }

void DosWriteString(Regs& regs) {
  for (size_t i = 0; i < kMaxStringBytes; ++i) {
    uint8_t c = PeekByte(regs.ds, uint16_t(regs.dx + i));
    if (c == kStringEnd) break;
    PutChar(c);
  }
  regs.set_al(kStringEnd);
}

void DosBufferedInput(Regs& regs) {
  // DS:DX: the room (characters with the CR), then the count DOS puts in,
  // then the characters and the CR.
  constexpr uint16_t kRoom = 0;
  constexpr uint16_t kCount = 1;
  constexpr uint16_t kText = 2;
  constexpr uint8_t kCr = 0x0D;
  uint8_t room = PeekByte(regs.ds, uint16_t(regs.dx + kRoom));
  if (room == 0) return;
  std::string line;
  DosError error = kErrNone;
  SftEntry* in = FileOfHandle(kStandardInput, &error);
  if (in && in->device == DeviceKind::kCon) {
    // The buffer's old line is the template when its count is in the room
    // and a CR ends it, as a caller leaves it after an earlier read.
    std::string templateText;
    uint8_t oldCount = PeekByte(regs.ds, uint16_t(regs.dx + kCount));
    if (oldCount < room && PeekByte(regs.ds, uint16_t(regs.dx + kText + oldCount)) == kCr) {
      templateText.resize(oldCount);
      CopyFromMemory(regs.ds, uint16_t(regs.dx + kText), templateText.data(), oldCount);
    }
    line = ReadConsoleLine(size_t(room - 1), templateText);
  } else {
    for (;;) {
      uint8_t c = 0;
      size_t got = 0;
      if (ReadHandle(kStandardInput, &c, 1, &got) != kErrNone || got == 0 || c == kCr) break;
      if (line.size() < size_t(room - 1)) line.push_back(char(c));
    }
  }
  PokeByte(regs.ds, uint16_t(regs.dx + kCount), uint8_t(line.size()));
  CopyToMemory(regs.ds, uint16_t(regs.dx + kText), line.data(), uint32_t(line.size()));
  PokeByte(regs.ds, uint16_t(regs.dx + kText + line.size()), kCr);
}

void DosInputStatus(Regs& regs) { regs.set_al(InputWaiting() ? kInputWaiting : kNoInput); }

}  // namespace pc
