#include "wall/wall_file.h"

#include "base/timers.h"
#include "pc/core/interrupts.h"
#include "pc/dos/guest_strings.h"
#include "pc/runtime/dos_file_calls.h"
#include "pc/runtime/transfer_area.h"

namespace {

// A wall another program holds for a moment is tried again this often, a
// tick apart.
constexpr int kOpenAttempts = 21;
// The lock is waited for up to about ten seconds; a node holds it only for
// the few calls of one read or one replacement.
constexpr int kLockAttempts = 182;
constexpr int32_t kRetryPauseTicks = 1;
// Nodes that found the lock taken must not all try again on the same tick
// edge, or two opens racing each other can keep failing together: each
// waits a pause of its own, 10 to 100 ms, taken from its clock.
constexpr uint16_t kLockPauseLeastMs = 10;
constexpr uint16_t kLockPauseSpreadMs = 91;

// The DOS time of day in hundredths within its minute (int 21h AH=2Ch).
uint16_t DosHundredthsOfMinute() {
  constexpr uint8_t kDosGetTime = 0x2C;
  constexpr uint16_t kHundredthsPerSecond = 100;
  pc::Regs regs;
  regs.set_ah(kDosGetTime);
  pc::MsDos(regs);
  return uint16_t(regs.dh() * kHundredthsPerSecond + regs.dl());
}

void PauseBeforeNextLockAttempt() {
  DelayMs(uint16_t(kLockPauseLeastMs + DosHundredthsOfMinute() % kLockPauseSpreadMs));
}
constexpr char kEndOfFile = '\x1A';
constexpr uint16_t kReadChunkBytes = 2048;
// More than ten lines of any length a caller could have left; the rest of a
// larger file is not looked at.
constexpr size_t kMostBytesRead = 1 << 20;

// Open-mode bytes: access in bits 0-2, sharing in bits 4-6.
constexpr uint8_t kOpenReadDenyWrite = 0x20;
constexpr uint8_t kOpenReadWriteDenyAll = 0x12;

// An open or a read refused because another program holds the file or a
// range of it passes when that program is done; DOS gives "access denied"
// for that and for refusals no waiting mends (a directory of the name, a
// read-only file), and its extended error (59h) of the failed call tells
// them apart.
bool HeldByAnotherProgram() {
  constexpr uint8_t kDosExtendedError = 0x59;
  constexpr uint16_t kDosVersionLevel = 0;  // BX: the DOS 3 form of the call
  pc::Regs regs;
  regs.set_ah(kDosExtendedError);
  regs.bx = kDosVersionLevel;
  pc::MsDos(regs);
  return regs.ax == kDosSharingViolation || regs.ax == kDosLockViolation;
}

// DOS create-new (5Bh): makes the file only when there is none, without
// touching one that another node holds open, and never through a link.
DosResult CreateNewFile(std::string_view name, uint16_t& handle) {
  constexpr uint8_t kDosCreateNew = 0x5B;
  constexpr DosResult kDosNotEnoughMemory = 8;
  pc::TransferArea area;
  if (area.segment() == 0) return kDosNotEnoughMemory;
  pc::Regs regs;
  regs.set_ah(kDosCreateNew);
  regs.cx = pc::kNormalAttributes;
  regs.ds = area.segment();
  regs.dx = 0;
  pc::WriteAsciiz(regs.ds, regs.dx, name);
  pc::MsDos(regs);
  if (regs.carry()) return regs.ax;
  handle = regs.ax;
  return kDosOk;
}

DosResult ReadAll(uint16_t handle, std::string& text) {
  char chunk[kReadChunkBytes];
  for (;;) {
    uint32_t done = 0;
    DosResult result = pc::DosReadFile(handle, chunk, sizeof chunk, &done);
    if (result != kDosOk) return result;
    text.append(chunk, done);
    if (done == 0 || text.size() >= kMostBytesRead) return kDosOk;
  }
}

DosResult WriteAll(uint16_t handle, std::string_view text) {
  uint32_t done = 0;
  DosResult result =
      pc::DosWriteFile(handle, text.data(), static_cast<uint32_t>(text.size()), &done);
  if (result != kDosOk) return result;
  return done < text.size() ? kDosShortWrite : kDosOk;
}

}  // namespace

WallLineArray ParseWallText(std::string_view text) {
  WallLineArray lines;
  size_t index = 0;
  for (size_t i = 0; i < text.size() && index < lines.size(); ++i) {
    char c = text[i];
    if (c == kEndOfFile) break;
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      ++index;
      continue;
    }
    lines[index].push_back(c);  // beyond 75 characters the rest is skipped
  }
  return lines;
}

std::string WallText(const WallLineArray& lines) {
  std::string text;
  for (const WallLine& line : lines) text += line.str() + "\r\n";
  return text;
}

WallLock AcquireWallLock() {
  WallLock lock;
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    lock.error = pc::DosOpenFile(kWallLockName, kOpenReadWriteDenyAll, &lock.handle);
    if (lock.error == kDosOk) {
      lock.held = true;
      return lock;
    }
    if (lock.error == kDosFileNotFound) {
      uint16_t created = pc::kNoHandle;
      DosResult made = CreateNewFile(kWallLockName, created);
      if (made == kDosOk) pc::DosCloseFile(created);
      // Made here or by another node just now: open it at once. A lock file
      // that cannot be made at all will not appear by waiting.
      if (made == kDosOk || made == kDosFileExists) continue;
      lock.error = made;
      return lock;
    }
    if (!HeldByAnotherProgram()) return lock;
    PauseBeforeNextLockAttempt();
  }
  return lock;
}

void ReleaseWallLock(WallLock& lock) {
  if (!lock.held) return;
  pc::DosCloseFile(lock.handle);
  lock.held = false;
}

void RemoveLeftoverReplacement() { pc::DosDeleteFile(kWallTempName); }

DosResult ReadWallFile(WallLineArray& lines, bool& opened) {
  opened = false;
  uint16_t handle = pc::kNoHandle;
  DosResult result = kDosOk;
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    result = pc::DosOpenFile(kWallFileName, kOpenReadDenyWrite, &handle);
    if (result == kDosOk || !HeldByAnotherProgram()) break;
    DelayTicks(kRetryPauseTicks);
  }
  if (result != kDosOk) return result;
  opened = true;
  std::string text;
  result = ReadAll(handle, text);
  DosResult closed = pc::DosCloseFile(handle);
  if (result == kDosOk) result = closed;
  if (result == kDosOk) lines = ParseWallText(text);
  return result;
}

DosResult ReplaceWallFile(const WallLineArray& lines) {
  uint16_t handle = pc::kNoHandle;
  // Made new: a name that is there (a link planted to somewhere else among
  // them) is never written through.
  DosResult result = CreateNewFile(kWallTempName, handle);
  if (result != kDosOk) return result;
  result = WriteAll(handle, WallText(lines));
  if (result == kDosOk) result = pc::DosCommitFile(handle);
  DosResult closed = pc::DosCloseFile(handle);
  if (result == kDosOk) result = closed;
  if (result == kDosOk) result = pc::MachineReplaceFile(kWallTempName, kWallFileName);
  if (result != kDosOk) pc::DosDeleteFile(kWallTempName);
  return result;
}
