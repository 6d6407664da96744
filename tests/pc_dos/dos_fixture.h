// A fresh machine with DOS installed over a scratch host folder, a program
// loaded, and helpers that call int 21h with names and buffers placed in
// emulated memory.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/drive_host_folder.h"
#include "pc/core/machine.h"
#include "pc/core/memory.h"
#include "pc/core/regs.h"
#include "pc/dos/dos.h"
#include "pc/dos/memory_drive.h"
#include "pc/util/calendar.h"
#include "tests/support/files.h"

namespace dostest {

constexpr uint16_t kScratchSegment = 0x6000;  // inside the program's block
constexpr uint16_t kNameOffset = 0x0000;
constexpr uint16_t kSecondNameOffset = 0x0200;
constexpr uint16_t kBufferOffset = 0x1000;
constexpr uint8_t kDriveD = 3;

// A scratch folder on the host, removed with its contents afterwards.
struct ScratchFolder {
  std::string path;
  ScratchFolder() {
    char pattern[] = "/tmp/pcdos_XXXXXX";
    path = mkdtemp(pattern);
  }
  ~ScratchFolder() { std::filesystem::remove_all(path); }
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

inline void WriteHostFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

inline std::string ReadHostFile(const std::string& path) { return testsupport::ReadFile(path); }

inline void PutString(uint16_t offset, const std::string& text) {
  pc::CopyToMemory(kScratchSegment, offset, text.data(), uint32_t(text.size()));
  pc::PokeByte(kScratchSegment, uint16_t(offset + text.size()), 0);
}

inline std::string GetString(uint16_t segment, uint16_t offset) {
  std::string s;
  for (uint16_t i = 0;; ++i) {
    uint8_t c = pc::PeekByte(segment, uint16_t(offset + i));
    if (c == 0) return s;
    s.push_back(char(c));
  }
}

inline pc::Regs Dos(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  pc::Regs r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  r.ds = kScratchSegment;
  r.es = kScratchSegment;
  pc::MsDos(r);
  return r;
}

// A call that names a file at DS:DX.
inline pc::Regs DosWithName(uint16_t ax, const std::string& name, uint16_t cx = 0) {
  PutString(kNameOffset, name);
  return Dos(ax, 0, cx, kNameOffset);
}

// Rename (56h) of the name at DS:DX to the name at ES:DI.
inline pc::Regs Rename(const std::string& from, const std::string& to) {
  PutString(kNameOffset, from);
  PutString(kSecondNameOffset, to);
  pc::Regs r;
  r.ax = 0x5600;
  r.ds = r.es = kScratchSegment;
  r.dx = kNameOffset;
  r.di = kSecondNameOffset;
  pc::MsDos(r);
  return r;
}

// A change that a read-only drive must refuse: the call (AX, CX) on the name
// at DS:DX, with DI at a second name (for rename).
struct RefusedChange {
  const char* what;
  uint16_t ax;
  const char* name;
  uint16_t cx;
};

// Each change fails with carry and AX = 5 (access denied).
inline void ExpectEveryChangeRefused(const std::vector<RefusedChange>& changes) {
  for (const RefusedChange& c : changes) {
    PutString(kNameOffset, c.name);
    pc::Regs r;
    r.ax = c.ax;
    r.cx = c.cx;
    r.ds = r.es = kScratchSegment;
    r.dx = kNameOffset;
    r.di = kSecondNameOffset;
    pc::MsDos(r);
    EXPECT_TRUE(r.carry()) << c.what;
    EXPECT_EQ(r.ax, 5) << c.what;
  }
}

// Open (3Dh) with a mode; the handle, or -(error code).
inline int Open(const std::string& name, uint8_t mode) {
  pc::Regs r = DosWithName(uint16_t(0x3D00 | mode), name);
  return r.carry() ? -int(r.ax) : int(r.ax);
}

inline int Create(const std::string& name, uint16_t attributes = 0) {
  pc::Regs r = DosWithName(0x3C00, name, attributes);
  return r.carry() ? -int(r.ax) : int(r.ax);
}

inline int Write(int handle, const std::string& data) {
  pc::CopyToMemory(kScratchSegment, kBufferOffset, data.data(), uint32_t(data.size()));
  pc::Regs r = Dos(0x4000, uint16_t(handle), uint16_t(data.size()), kBufferOffset);
  return r.carry() ? -int(r.ax) : int(r.ax);
}

// Reads up to count bytes; an error comes back as "!" and the code.
inline std::string Read(int handle, uint16_t count) {
  pc::Regs r = Dos(0x3F00, uint16_t(handle), count, kBufferOffset);
  if (r.carry()) return "!" + std::to_string(r.ax);
  std::string s(r.ax, '\0');
  pc::CopyFromMemory(kScratchSegment, kBufferOffset, s.data(), r.ax);
  return s;
}

// Seeks; the new position, or -(error code).
inline int64_t Seek(int handle, uint8_t origin, int32_t offset) {
  uint32_t u = uint32_t(offset);
  pc::Regs r = Dos(uint16_t(0x4200 | origin), uint16_t(handle), uint16_t(u >> 16), uint16_t(u));
  return r.carry() ? -int64_t(r.ax) : int64_t((uint32_t(r.dx) << 16) | r.ax);
}

inline uint16_t Close(int handle) {
  pc::Regs r = Dos(0x3E00, uint16_t(handle));
  return r.carry() ? r.ax : 0;
}

// The first 100 bytes of a file opened by that name, or "!" and the open's
// error code.
inline std::string ReadVia(const std::string& name) {
  int h = Open(name, 0);
  if (h < 0) return "!" + std::to_string(-h);
  std::string s = Read(h, 100);
  Close(h);
  return s;
}

// A machine on a manual clock with DOS on drive D: (the current drive), C:
// at the host root, and a program loaded.
class DosMachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::MachineConfig config;
    config.clock.mode = pc::ClockMode::kManual;
    config.clock.startLocalSeconds = pc::DaysFromCivil(2026, 12, 22) * 86400 + 12 * 3600;
    host::PutHostRootOnDriveC(config);
    config.drives[kDriveD] = MakeDriveD();
    Configure(config);
    pc::ResetMachine(config);
    pc::InstallDos();
    pc::LoadProgram({"D:\\GLYPHRAC.EXE"}, {});
    pc::Regs r;
    r.ax = 0x0E00;
    r.dx = kDriveD;
    pc::MsDos(r);
  }
  virtual std::shared_ptr<pc::DosDrive> MakeDriveD() = 0;
  virtual void Configure(pc::MachineConfig&) {}
};

// D: on a scratch host folder.
class DosTest : public DosMachineTest {
 protected:
  std::shared_ptr<pc::DosDrive> MakeDriveD() override {
    return host::MakeHostFolderDrive(folder.path);
  }

  ScratchFolder folder;
};

// D: in memory, where a host folder is not the point.
class MemoryDosTest : public DosMachineTest {
 protected:
  std::shared_ptr<pc::DosDrive> MakeDriveD() override { return drive; }

  std::shared_ptr<pc::MemoryDrive> drive = std::make_shared<pc::MemoryDrive>();
};

// The same test on either kind of drive D:: a scratch host folder or a
// drive in memory, each set up through its own means.
enum class DriveKind { kHostFolder, kMemory };

class EitherDriveTest : public DosMachineTest, public ::testing::WithParamInterface<DriveKind> {
 protected:
  std::shared_ptr<pc::DosDrive> MakeDriveD() override {
    if (GetParam() == DriveKind::kMemory) return memory;
    return host::MakeHostFolderDrive(folder.path);
  }
  // Paths divided by "/", as the drive spells them.
  void PutFile(const std::string& path, const std::string& bytes) {
    if (GetParam() == DriveKind::kMemory) return memory->PutFile(path, bytes);
    WriteHostFile(folder / path, bytes);
  }
  void PutFolder(const std::string& path) {
    if (GetParam() == DriveKind::kMemory) return memory->PutFolder(path);
    std::filesystem::create_directories(folder / path);
  }
  // The file's bytes, or nothing when there is no such file.
  std::optional<std::string> FileBytes(const std::string& path) {
    if (GetParam() == DriveKind::kMemory) return memory->FileBytes(path);
    if (!std::filesystem::is_regular_file(folder / path)) return std::nullopt;
    return ReadHostFile(folder / path);
  }

  ScratchFolder folder;
  std::shared_ptr<pc::MemoryDrive> memory = std::make_shared<pc::MemoryDrive>();
};

inline std::string DriveKindName(const ::testing::TestParamInfo<DriveKind>& info) {
  return info.param == DriveKind::kMemory ? "Memory" : "HostFolder";
}

#define INSTANTIATE_ON_EITHER_DRIVE(suite) \
  INSTANTIATE_TEST_SUITE_P(                \
      Drives, suite, ::testing::Values(DriveKind::kHostFolder, DriveKind::kMemory), DriveKindName)

}  // namespace dostest
