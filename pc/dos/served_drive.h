// A drive the machine serves itself: read-only, its files supplied by the
// machine, each by name with its bytes or with a function that makes them
// (called whenever the file is looked at or opened). The files lie in the
// drive's root. Programs can open, read and find them; every change (create,
// write, delete, rename, attributes, folders) fails with 5, access denied.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "pc/dos/drive.h"
#include "pc/dos/local_opens.h"

namespace pc {

class ServedDrive : public DosDrive {
 public:
  using Generator = std::function<std::string()>;

  // A name as DOS shows it ("COMMAND.COM"); serving it again replaces it.
  void Serve(std::string_view name, std::string bytes);
  void Serve(std::string_view name, Generator generator);

  EntryInfo Stat(const DrivePath& path) override;
  std::vector<std::string> ListFolder(const DrivePath& folder) override;
  bool ReadOnly(const DrivePath&, const EntryInfo&) override { return true; }
  DosError SetReadOnly(const DrivePath&, bool) override { return kErrAccessDenied; }
  DosError Open(const DrivePath& path, OpenHow how, uint8_t access, OpenedFile* opened) override;
  DosError MakeFolder(const DrivePath&) override { return kErrAccessDenied; }
  DosError RemoveFolder(const DrivePath&) override { return kErrAccessDenied; }
  DosError Delete(const DrivePath&) override { return kErrAccessDenied; }
  DosError Rename(const DrivePath&, const DrivePath&) override { return kErrAccessDenied; }
  DosError Replace(const DrivePath&, const DrivePath&) override { return kErrAccessDenied; }
  bool InUse(const DrivePath& path) override;
  DosError FreeSpace(DriveSpace* space) override;
  bool Remote() override { return false; }

  struct Served {
    Generator bytes;
    int64_t servedSeconds = 0;  // the file's time: when the machine began to serve it
    LocalOpens opens;
  };

 private:
  Served* Find(const DrivePath& path);

  std::map<std::string, Served> files_;
};

}  // namespace pc
