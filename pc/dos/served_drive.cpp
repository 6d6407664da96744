#include "pc/dos/served_drive.h"

#include <algorithm>
#include <ctime>
#include <memory>

#include "pc/dos/dos_path.h"

namespace pc {

namespace {

// An open takes the bytes as they are at the open.
class ServedFile : public DriveFile {
 public:
  ServedFile(ServedDrive::Served& served, std::string bytes)
      : served_(served), bytes_(std::move(bytes)) {
    served_.opens.Add(&open_);
  }
  ~ServedFile() override { served_.opens.Remove(&open_); }

  ShareOutcome TakeShare(uint8_t access, uint8_t sharing, bool readOnlyFile) override {
    return served_.opens.TakeShare(open_, access, sharing, readOnlyFile);
  }
  DosError Read(uint32_t offset, uint8_t* data, size_t count, size_t* got) override {
    *got = offset >= bytes_.size() ? 0 : std::min(count, bytes_.size() - offset);
    std::copy_n(bytes_.data() + (*got ? offset : 0), *got, data);
    return kErrNone;
  }
  DosError Write(uint32_t, const uint8_t*, size_t, size_t* put) override {
    *put = 0;
    return kErrAccessDenied;
  }
  DosError Resize(uint32_t) override { return kErrAccessDenied; }
  DosError Size(uint64_t* size) override {
    *size = bytes_.size();
    return kErrNone;
  }
  DosError Commit() override { return kErrNone; }  // nothing was written
  DosError Modified(int64_t* seconds) override {
    *seconds = served_.servedSeconds;
    return kErrNone;
  }
  DosError SetModified(int64_t) override { return kErrAccessDenied; }
  DosError LockRange(uint32_t offset, uint32_t length) override {
    return served_.opens.Lock(open_, offset, length);
  }
  void UnlockRange(uint32_t offset, uint32_t length) override {
    served_.opens.Unlock(open_, offset, length);
  }
  bool RangeLockedByOthers(uint32_t offset, uint32_t length, bool) override {
    return served_.opens.LockedByOthers(open_, offset, length);
  }

 private:
  ServedDrive::Served& served_;
  std::string bytes_;
  LocalOpen open_;
};

}  // namespace

void ServedDrive::Serve(std::string_view name, std::string bytes) {
  Serve(name, [bytes = std::move(bytes)] { return bytes; });
}

void ServedDrive::Serve(std::string_view name, Generator generator) {
  std::string key;
  for (char c : name) key.push_back(DosUpper(c));
  Served& served = files_[key];
  served.bytes = std::move(generator);
  served.servedSeconds = int64_t(time(nullptr));
}

ServedDrive::Served* ServedDrive::Find(const DrivePath& path) {
  if (path.size() != 1) return nullptr;
  auto it = files_.find(path[0]);
  return it == files_.end() ? nullptr : &it->second;
}

EntryInfo ServedDrive::Stat(const DrivePath& path) {
  EntryInfo info;
  if (path.empty()) {
    info.kind = EntryKind::kFolder;
    return info;
  }
  Served* served = Find(path);
  if (!served) return info;
  info.kind = EntryKind::kFile;
  info.size = served->bytes().size();
  info.modifiedSeconds = served->servedSeconds;
  return info;
}

std::vector<std::string> ServedDrive::ListFolder(const DrivePath& folder) {
  std::vector<std::string> names;
  if (!folder.empty()) return names;
  for (const auto& file : files_) names.push_back(file.first);
  return names;
}

DosError ServedDrive::Open(const DrivePath& path, OpenHow how, uint8_t access, OpenedFile* opened) {
  Served* served = Find(path);
  if (how != OpenHow::kExisting || AccessWrites(access)) return kErrAccessDenied;
  if (!served) return path.size() > 1 ? kErrPathNotFound : kErrFileNotFound;
  opened->file = std::make_unique<ServedFile>(*served, served->bytes());
  return kErrNone;
}

bool ServedDrive::InUse(const DrivePath& path) {
  Served* served = Find(path);
  return served && served->opens.InUse();
}

DosError ServedDrive::FreeSpace(DriveSpace* space) {
  uint64_t total = 0;
  for (const auto& file : files_) total += file.second.bytes().size();
  space->totalBytes = total;
  space->freeBytes = 0;
  return kErrNone;
}

}  // namespace pc
