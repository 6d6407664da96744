// A drive that keeps its folders and files in memory, with no host I/O: for
// tests where a host folder is not the point, and for files the machine
// makes up. Names are kept as given and looked up case-blind by DOS, like a
// host folder's. Only this program sees it: sharing modes and record locks
// hold between its own opens. It holds at most capacityBytes of file data;
// a write past that is a short count, as on a full disk.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pc/dos/drive.h"

namespace pc {

constexpr uint64_t kDefaultMemoryDriveBytes = 16 << 20;

class MemoryDrive : public DosDrive {
 public:
  explicit MemoryDrive(uint64_t capacityBytes = kDefaultMemoryDriveBytes);
  ~MemoryDrive() override;

  // For a test's set-up and checks: paths are the drive's own spelling,
  // parts divided by "/" or "\" ("BBS/NODE1/PCEDOOR.DA1"). PutFile makes the
  // folders on the way and replaces a file there.
  void PutFile(std::string_view path, std::string_view bytes);
  void PutFolder(std::string_view path);
  std::optional<std::string> FileBytes(std::string_view path) const;

  EntryInfo Stat(const DrivePath& path) override;
  std::vector<std::string> ListFolder(const DrivePath& folder) override;
  bool ReadOnly(const DrivePath& path, const EntryInfo& entry) override;
  DosError SetReadOnly(const DrivePath& path, bool readOnly) override;
  DosError Open(const DrivePath& path, OpenHow how, uint8_t access, OpenedFile* opened) override;
  DosError MakeFolder(const DrivePath& path) override;
  DosError RemoveFolder(const DrivePath& path) override;
  DosError Delete(const DrivePath& path) override;
  DosError Rename(const DrivePath& from, const DrivePath& to) override;
  DosError Replace(const DrivePath& from, const DrivePath& to) override;
  bool InUse(const DrivePath& path) override;
  DosError FreeSpace(DriveSpace* space) override;
  bool Remote() override { return false; }

  struct Node;
  struct Store;

 private:
  std::shared_ptr<Store> store_;
};

}  // namespace pc
