// The interpreter's way to DOS: int 21h calls with their names and buffers
// placed in the interpreter's own work area, as a DOS program places them.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pc::command {

// DOS error codes the interpreter tells apart.
constexpr uint16_t kErrFileNotFound = 0x02;
constexpr uint16_t kErrPathNotFound = 0x03;
constexpr uint16_t kErrAccessDenied = 0x05;
constexpr uint16_t kErrNotEnoughMemory = 0x08;
constexpr uint16_t kErrBadFormat = 0x0B;
constexpr uint16_t kErrInvalidDrive = 0x0F;
constexpr uint16_t kErrNoMoreFiles = 0x12;

// The standard handles.
constexpr uint16_t kStdIn = 0;
constexpr uint16_t kStdOut = 1;

// File attributes.
constexpr uint8_t kAttrReadOnly = 0x01;
constexpr uint8_t kAttrHidden = 0x02;
constexpr uint8_t kAttrSystem = 0x04;
constexpr uint8_t kAttrVolume = 0x08;
constexpr uint8_t kAttrDirectory = 0x10;
constexpr uint8_t kAttrArchive = 0x20;

// The work area: one segment that the interpreter owns, set at start.
void SetWorkSegment(uint16_t segment);
uint16_t WorkSegment();
// Where in the work area the line editor's buffer lives.
constexpr uint16_t kLineBufferOffset = 0x0300;
constexpr uint16_t kExecBlockOffset = 0x0400;
constexpr uint16_t kFcb1Offset = 0x0500;
constexpr uint16_t kFcb2Offset = 0x0580;
constexpr uint16_t kTailOffset = 0x0600;
// The largest transfer one read or write takes.
constexpr uint16_t kMaxTransfer = 0xE000;

// A handle, or the DOS error code of a failed call.
struct HandleResult {
  int handle = -1;
  uint16_t error = 0;
  bool ok() const { return handle >= 0; }
};

void WriteHandle(uint16_t handle, std::string_view bytes);
// A line through DOS's line editor (0Ah) in the work area's line buffer,
// `room` bytes with the CR; the line the buffer holds from the last read is
// the editor's template (F1, F3).
std::string ReadBufferedLine(uint8_t room);
void Out(std::string_view text);
HandleResult OpenFile(std::string_view name, uint8_t mode);
HandleResult CreateFile(std::string_view name, uint16_t attributes = 0);
// A new file of a made-up name in the folder (5Ah); its full name in name.
HandleResult CreateUniqueFile(std::string_view folder, std::string* name, uint16_t attributes = 0);
void CloseFile(int handle);
// Up to count bytes; empty at the end or on an error.
std::string ReadHandle(uint16_t handle, uint16_t count);
// The whole rest of an open file.
std::string ReadAll(uint16_t handle);
void SeekToEnd(uint16_t handle);
void SeekBack(uint16_t handle, uint16_t bytes);
// The error code, 0 on success.
uint16_t DeleteFile(std::string_view name);
uint16_t RenameFile(std::string_view from, std::string_view to);
uint16_t MakeDirectory(std::string_view name);
uint16_t RemoveDirectory(std::string_view name);
uint16_t ChangeDirectory(std::string_view name);
// The attributes of a name, or nothing when there is none.
std::optional<uint8_t> Attributes(std::string_view name);
// The current directory of a drive (0 = current, 1 = A:) without drive
// and leading backslash; nothing for a drive that is not there.
std::optional<std::string> CurrentDirectory(uint8_t drive);
uint8_t CurrentDrive();  // 0 = A:
// Selects a drive; false when it is not there.
bool SelectDrive(uint8_t drive);
// Free bytes of a drive (0 = current), or nothing.
std::optional<uint32_t> FreeBytes(uint8_t drive);
// Handle is a device (character device bit of 4400h).
bool IsDevice(uint16_t handle);
// 4406h: input is waiting (a file not at its end, a key typed).
bool InputReady(uint16_t handle);
int Duplicate(uint16_t handle);
void ForceDuplicate(uint16_t from, uint16_t to);
// 08h: one character from standard input without echo.
uint8_t ReadCharNoEcho();
// 4Dh: the return code of the last child.
uint16_t ChildReturnCode();

struct Date {
  uint16_t year;
  uint8_t month, day, weekday;
};
struct Time {
  uint8_t hour, minute, second, hundredths;
};
Date GetDate();
Time GetTime();
// 30h: major, minor.
std::pair<uint8_t, uint8_t> DosVersion();

// One directory entry as find first/next leave it in the DTA.
struct FoundEntry {
  std::string name;
  uint8_t attributes = 0;
  uint16_t time = 0, date = 0;
  uint32_t size = 0;
};
// Every entry a pattern matches (4Eh/4Fh with the attributes).
std::vector<FoundEntry> FindAll(std::string_view pattern, uint8_t attributes);

// Shrinks or grows a block (4Ah); false when DOS refuses.
bool ResizeBlock(uint16_t segment, uint16_t paragraphs);
// A new block (48h), or nothing.
std::optional<uint16_t> AllocateBlock(uint16_t paragraphs);
// The largest block 48h could give, in paragraphs.
uint16_t LargestFreeBlock();

}  // namespace pc::command
