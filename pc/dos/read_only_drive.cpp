#include "pc/dos/read_only_drive.h"

#include "pc/dos/share.h"

namespace pc {

namespace {

class ReadOnlyDrive : public DosDrive {
 public:
  explicit ReadOnlyDrive(std::shared_ptr<DosDrive> drive) : drive_(std::move(drive)) {}

  EntryInfo Stat(const DrivePath& path) override { return drive_->Stat(path); }
  std::vector<std::string> ListFolder(const DrivePath& folder) override {
    return drive_->ListFolder(folder);
  }
  std::shared_ptr<const FolderEntries> KeptListing(const DrivePath& folder,
                                                   uint64_t lookup) override {
    return drive_->KeptListing(folder, lookup);
  }
  bool ReadOnly(const DrivePath&, const EntryInfo&) override { return true; }
  DosError SetReadOnly(const DrivePath&, bool) override { return kErrAccessDenied; }

  DosError Open(const DrivePath& path, OpenHow how, uint8_t access, OpenedFile* opened) override {
    if (how != OpenHow::kExisting || AccessWrites(access)) return kErrAccessDenied;
    return drive_->Open(path, how, access, opened);
  }
  DosError MakeFolder(const DrivePath&) override { return kErrAccessDenied; }
  DosError RemoveFolder(const DrivePath&) override { return kErrAccessDenied; }
  DosError Delete(const DrivePath&) override { return kErrAccessDenied; }
  DosError Rename(const DrivePath&, const DrivePath&) override { return kErrAccessDenied; }
  DosError Replace(const DrivePath&, const DrivePath&) override { return kErrAccessDenied; }
  bool InUse(const DrivePath& path) override { return drive_->InUse(path); }

  // Nothing can be written, so nothing is free.
  DosError FreeSpace(DriveSpace* space) override {
    DosError error = drive_->FreeSpace(space);
    space->freeBytes = 0;
    return error;
  }
  bool Remote() override { return drive_->Remote(); }
  bool FindHostFolder(const std::string& hostPath, DrivePath* folder) override {
    return drive_->FindHostFolder(hostPath, folder);
  }
  bool HostFolderOf(const DrivePath& folder, std::string* hostPath) override {
    return drive_->HostFolderOf(folder, hostPath);
  }

 private:
  std::shared_ptr<DosDrive> drive_;
};

}  // namespace

std::shared_ptr<DosDrive> MakeReadOnlyDrive(std::shared_ptr<DosDrive> drive) {
  return std::make_shared<ReadOnlyDrive>(std::move(drive));
}

}  // namespace pc
