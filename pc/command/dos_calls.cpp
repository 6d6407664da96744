#include "pc/command/dos_calls.h"

#include "pc/core/interrupts.h"
#include "pc/core/memory.h"

namespace pc::command {

namespace {

constexpr uint16_t kNameOffset = 0x0000;
constexpr uint16_t kSecondNameOffset = 0x0100;
constexpr uint16_t kDtaOffset = 0x0200;
constexpr uint16_t kDataOffset = 0x1000;
// The DTA after find first/next: attribute, time, date, size, name.
constexpr uint16_t kDtaAttribute = 0x15;
constexpr uint16_t kDtaTime = 0x16;
constexpr uint16_t kDtaDate = 0x18;
constexpr uint16_t kDtaSize = 0x1A;
constexpr uint16_t kDtaName = 0x1E;
constexpr uint16_t kMaxName = 0xFF;
constexpr uint16_t kDeviceBit = 0x80;
constexpr uint8_t kInputWaiting = 0xFF;
constexpr uint16_t kAllMemory = 0xFFFF;
constexpr uint32_t kSectorBytesLimit = 0xFFFFFFFF;

uint16_t workSegment = 0;

void PutName(uint16_t offset, std::string_view name) {
  size_t n = std::min<size_t>(name.size(), kMaxName - 1);
  CopyToMemory(workSegment, offset, name.data(), uint32_t(n));
  PokeByte(workSegment, uint16_t(offset + n), 0);
}

std::string GetName(uint16_t segment, uint16_t offset) {
  std::string s;
  for (uint16_t i = 0; i < kMaxName; ++i) {
    char c = char(PeekByte(segment, uint16_t(offset + i)));
    if (c == 0) break;
    s.push_back(c);
  }
  return s;
}

Regs Call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  Regs r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  r.ds = r.es = workSegment;
  MsDos(r);
  return r;
}

Regs CallWithName(uint16_t ax, std::string_view name, uint16_t cx = 0) {
  PutName(kNameOffset, name);
  return Call(ax, 0, cx, kNameOffset);
}

uint16_t ErrorOf(const Regs& r) { return r.carry() ? r.ax : 0; }

HandleResult HandleOf(const Regs& r) {
  if (r.carry()) return {-1, r.ax};
  return {int(r.ax), 0};
}

}  // namespace

void SetWorkSegment(uint16_t segment) { workSegment = segment; }

std::string ReadBufferedLine(uint8_t room) {
  PokeByte(workSegment, kLineBufferOffset, room);
  Regs r;
  r.set_ah(0x0A);
  r.ds = workSegment;
  r.dx = kLineBufferOffset;
  MsDos(r);
  uint8_t count = PeekByte(workSegment, kLineBufferOffset + 1);
  std::string line(count, '\0');
  CopyFromMemory(workSegment, kLineBufferOffset + 2, line.data(), count);
  return line;
}
uint16_t WorkSegment() { return workSegment; }

void WriteHandle(uint16_t handle, std::string_view bytes) {
  while (!bytes.empty()) {
    uint16_t n = uint16_t(std::min<size_t>(bytes.size(), kMaxTransfer));
    CopyToMemory(workSegment, kDataOffset, bytes.data(), n);
    Regs r = Call(0x4000, handle, n, kDataOffset);
    if (r.carry() || r.ax == 0) return;  // a full disk takes no more
    bytes.remove_prefix(r.ax);
  }
}

void Out(std::string_view text) { WriteHandle(kStdOut, text); }

HandleResult OpenFile(std::string_view name, uint8_t mode) {
  return HandleOf(CallWithName(uint16_t(0x3D00 | mode), name));
}

HandleResult CreateFile(std::string_view name, uint16_t attributes) {
  return HandleOf(CallWithName(0x3C00, name, attributes));
}

HandleResult CreateUniqueFile(std::string_view folder, std::string* name, uint16_t attributes) {
  std::string path(folder);
  if (!path.empty() && path.back() != '\\' && path.back() != ':') path += '\\';
  // 5Ah adds the name after the path: room for it after the terminator.
  Regs r = CallWithName(0x5A00, path, attributes);
  if (!r.carry()) *name = GetName(workSegment, kNameOffset);
  return HandleOf(r);
}

void CloseFile(int handle) { Call(0x3E00, uint16_t(handle)); }

std::string ReadHandle(uint16_t handle, uint16_t count) {
  count = std::min(count, kMaxTransfer);
  Regs r = Call(0x3F00, handle, count, kDataOffset);
  if (r.carry()) return {};
  std::string s(r.ax, '\0');
  CopyFromMemory(workSegment, kDataOffset, s.data(), r.ax);
  return s;
}

std::string ReadAll(uint16_t handle) {
  std::string all;
  for (;;) {
    std::string part = ReadHandle(handle, kMaxTransfer);
    if (part.empty()) return all;
    all += part;
  }
}

void SeekToEnd(uint16_t handle) { Call(0x4202, handle, 0, 0); }

void SeekBack(uint16_t handle, uint16_t bytes) {
  uint32_t offset = uint32_t(-int32_t(bytes));
  Call(0x4201, handle, uint16_t(offset >> 16), uint16_t(offset));
}

uint16_t DeleteFile(std::string_view name) { return ErrorOf(CallWithName(0x4100, name)); }

uint16_t RenameFile(std::string_view from, std::string_view to) {
  PutName(kNameOffset, from);
  PutName(kSecondNameOffset, to);
  Regs r;
  r.ax = 0x5600;
  r.ds = r.es = workSegment;
  r.dx = kNameOffset;
  r.di = kSecondNameOffset;
  MsDos(r);
  return ErrorOf(r);
}

uint16_t MakeDirectory(std::string_view name) { return ErrorOf(CallWithName(0x3900, name)); }
uint16_t RemoveDirectory(std::string_view name) { return ErrorOf(CallWithName(0x3A00, name)); }
uint16_t ChangeDirectory(std::string_view name) { return ErrorOf(CallWithName(0x3B00, name)); }

std::optional<uint8_t> Attributes(std::string_view name) {
  Regs r = CallWithName(0x4300, name);
  if (r.carry()) return std::nullopt;
  return uint8_t(r.cx);
}

std::optional<std::string> CurrentDirectory(uint8_t drive) {
  Regs r;
  r.ax = 0x4700;
  r.dx = drive;
  r.ds = workSegment;
  r.si = kNameOffset;
  MsDos(r);
  if (r.carry()) return std::nullopt;
  return GetName(workSegment, kNameOffset);
}

uint8_t CurrentDrive() { return Call(0x1900).al(); }

bool SelectDrive(uint8_t drive) {
  Call(0x0E00, 0, 0, drive);
  return CurrentDrive() == drive;
}

std::optional<uint32_t> FreeBytes(uint8_t drive) {
  Regs r = Call(0x3600, 0, 0, drive);
  if (r.ax == kAllMemory) return std::nullopt;
  uint64_t bytes = uint64_t(r.ax) * r.bx * r.cx;
  return uint32_t(std::min<uint64_t>(bytes, kSectorBytesLimit));
}

bool IsDevice(uint16_t handle) {
  Regs r = Call(0x4400, handle);
  return !r.carry() && (r.dx & kDeviceBit);
}

bool InputReady(uint16_t handle) {
  Regs r = Call(0x4406, handle);
  return !r.carry() && r.al() == kInputWaiting;
}

int Duplicate(uint16_t handle) {
  Regs r = Call(0x4500, handle);
  return r.carry() ? -1 : int(r.ax);
}

void ForceDuplicate(uint16_t from, uint16_t to) { Call(0x4600, from, to); }

uint8_t ReadCharNoEcho() { return Call(0x0800).al(); }

uint16_t ChildReturnCode() { return Call(0x4D00).ax; }

Date GetDate() {
  Regs r = Call(0x2A00);
  return {r.cx, r.dh(), r.dl(), r.al()};
}

Time GetTime() {
  Regs r = Call(0x2C00);
  return {r.ch(), r.cl(), r.dh(), r.dl()};
}

std::pair<uint8_t, uint8_t> DosVersion() {
  Regs r = Call(0x3000);
  return {r.al(), r.ah()};
}

std::vector<FoundEntry> FindAll(std::string_view pattern, uint8_t attributes) {
  std::vector<FoundEntry> found;
  Call(0x1A00, 0, 0, kDtaOffset);
  Regs r = CallWithName(0x4E00, pattern, attributes);
  while (!r.carry()) {
    FoundEntry e;
    e.attributes = PeekByte(workSegment, kDtaOffset + kDtaAttribute);
    e.time = PeekWord(workSegment, kDtaOffset + kDtaTime);
    e.date = PeekWord(workSegment, kDtaOffset + kDtaDate);
    e.size = uint32_t(PeekWord(workSegment, kDtaOffset + kDtaSize)) |
             uint32_t(PeekWord(workSegment, kDtaOffset + kDtaSize + 2)) << 16;
    e.name = GetName(workSegment, kDtaOffset + kDtaName);
    found.push_back(e);
    r = Call(0x4F00);
  }
  return found;
}

bool ResizeBlock(uint16_t segment, uint16_t paragraphs) {
  Regs r;
  r.ax = 0x4A00;
  r.bx = paragraphs;
  r.es = segment;
  MsDos(r);
  return !r.carry();
}

std::optional<uint16_t> AllocateBlock(uint16_t paragraphs) {
  Regs r = Call(0x4800, paragraphs);
  if (r.carry()) return std::nullopt;
  return r.ax;
}

uint16_t LargestFreeBlock() {
  Regs r = Call(0x4800, kAllMemory);
  if (!r.carry()) {  // nothing should own all memory: give it back
    Regs f;
    f.ax = 0x4900;
    f.es = r.ax;
    MsDos(f);
    return kAllMemory;
  }
  return r.bx;
}

}  // namespace pc::command
