#include "host/drive_host_folder.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "host/drive_host_errors.h"
#include "host/drive_host_file.h"
#include "host/drive_host_replace.h"
#include "host/drive_host_share.h"
#include "host/remote_file_systems.h"

namespace host {

namespace {

using pc::DosError;
using pc::DrivePath;
using pc::EntryInfo;
using pc::EntryKind;
using pc::kErrNone;

constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr mode_t kPermissionBits = 07777;
constexpr mode_t kNewFolderMode = 0777;  // narrowed by the host's umask

// The folder's real name, so that a working directory reached through a
// link is still found inside its drive.
std::string RealFolder(const std::string& path) {
  char buffer[PATH_MAX];
  if (realpath(path.c_str(), buffer)) return buffer;
  return path;
}

std::vector<std::string> SplitHostPath(const std::string& path) {
  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos < path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    if (end > pos) parts.push_back(path.substr(pos, end - pos));
    pos = end + 1;
  }
  return parts;
}

DosError ErrorOf(int result) { return result == 0 ? kErrNone : DosErrorForErrno(errno); }

class HostFolderDrive : public pc::DosDrive {
 public:
  HostFolderDrive(std::string root, FolderListings::Checking checking)
      : root_(std::move(root)), listings_(checking) {
    while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
  }

  EntryInfo Stat(const DrivePath& path) override {
    EntryInfo info;
    std::string host = HostPath(path);
    struct stat st;
    if (lstat(host.c_str(), &st) != 0) return info;
    info.link = S_ISLNK(st.st_mode);
    if (info.link && stat(host.c_str(), &st) != 0) {
      info.kind = EntryKind::kBrokenLink;
      return info;
    }
    info.kind = S_ISREG(st.st_mode)   ? EntryKind::kFile
                : S_ISDIR(st.st_mode) ? EntryKind::kFolder
                                      : EntryKind::kDevice;
    info.size = uint64_t(st.st_size);
    info.modifiedSeconds = int64_t(st.st_mtime);
    info.mark = st.st_mode & S_IWUSR ? EntryInfo::Mark::kWritable : EntryInfo::Mark::kReadOnly;
    return info;
  }

  std::vector<std::string> ListFolder(const DrivePath& folder) override {
    return listings_.List(HostPath(folder));
  }

  std::shared_ptr<const pc::FolderEntries> KeptListing(const DrivePath& folder,
                                                       uint64_t lookup) override {
    return listings_.Kept(HostPath(folder), lookup);
  }

  // The file's owner may not write it, or the host will not let us.
  bool ReadOnly(const DrivePath& path, const EntryInfo& entry) override {
    std::string host = HostPath(path);
    if (entry.mark == EntryInfo::Mark::kReadOnly) return true;
    struct stat st;
    if (entry.mark == EntryInfo::Mark::kUnknown && stat(host.c_str(), &st) == 0 &&
        !(st.st_mode & S_IWUSR))
      return true;
    return access(host.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS);
  }

  // The read-only attribute is the write permission: setting it clears the
  // write bits, clearing it gives the owner write.
  DosError SetReadOnly(const DrivePath& path, bool readOnly) override {
    std::string host = HostPath(path);
    struct stat st;
    if (stat(host.c_str(), &st) != 0) return DosErrorForErrno(errno);
    mode_t mode = st.st_mode & kPermissionBits;
    mode = readOnly ? (mode & ~kWriteBits) : (mode | S_IWUSR);
    return ErrorOf(chmod(host.c_str(), mode));
  }

  DosError Open(const DrivePath& path, pc::OpenHow how, uint8_t access,
                pc::OpenedFile* opened) override {
    return OpenHostFile(HostPath(path), how, access, opened);
  }

  DosError MakeFolder(const DrivePath& path) override {
    if (mkdir(HostPath(path).c_str(), kNewFolderMode) == 0) return kErrNone;
    return errno == ENOENT ? pc::kErrPathNotFound : DosErrorForErrno(errno);
  }

  DosError RemoveFolder(const DrivePath& path) override {
    return ErrorOf(rmdir(HostPath(path).c_str()));
  }

  DosError Delete(const DrivePath& path) override {
    return ErrorOf(unlink(HostPath(path).c_str()));
  }

  DosError Rename(const DrivePath& from, const DrivePath& to) override {
    std::string source = HostPath(from), target = HostPath(to);
    if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
      return kErrNone;
    }
    // A name taken since DOS looked is refused as an existing one is.
    if (errno == EEXIST) return pc::kErrAccessDenied;
    if (errno != EINVAL && errno != ENOSYS) return DosErrorForErrno(errno);
    // A file system that cannot promise not to replace: DOS looked just now.
    return ErrorOf(rename(source.c_str(), target.c_str()));
  }

  DosError Replace(const DrivePath& from, const DrivePath& to) override {
    return ReplaceHostFile(HostPath(from), HostPath(to));
  }

  bool InUse(const DrivePath& path) override { return FileIsOpenElsewhere(HostPath(path).c_str()); }

  DosError FreeSpace(pc::DriveSpace* space) override {
    struct statvfs fs;
    if (statvfs(root_.c_str(), &fs) != 0) return DosErrorForErrno(errno);
    space->totalBytes = uint64_t(fs.f_blocks) * fs.f_frsize;
    space->freeBytes = uint64_t(fs.f_bavail) * fs.f_frsize;
    return kErrNone;
  }

  bool Remote() override {
    struct statfs fs;
    if (statfs(root_.c_str(), &fs) != 0) return false;
    return IsRemoteFileSystem(long(fs.f_type));
  }

  bool FindHostFolder(const std::string& hostPath, DrivePath* folder) override {
    std::string working = hostPath;
    if (working.empty()) {
      char buffer[PATH_MAX];
      if (getcwd(buffer, sizeof buffer)) working = buffer;
    }
    if (working.empty()) return false;
    std::vector<std::string> root = SplitHostPath(RealFolder(root_));
    std::vector<std::string> cwd = SplitHostPath(RealFolder(working));
    bool inside = cwd.size() >= root.size() && std::equal(root.begin(), root.end(), cwd.begin());
    if (!inside) return false;
    folder->assign(cwd.begin() + long(root.size()), cwd.end());
    return true;
  }

  bool HostFolderOf(const DrivePath& folder, std::string* hostPath) override {
    *hostPath = HostPath(folder);
    return true;
  }

 private:
  std::string HostPath(const DrivePath& path) const {
    std::string host = root_;
    for (const std::string& part : path) {
      if (host.empty() || host.back() != '/') host += '/';
      host += part;
    }
    return host;
  }

  std::string root_;
  FolderListings listings_;
};

}  // namespace

std::shared_ptr<pc::DosDrive> MakeHostFolderDrive(std::string folder,
                                                  FolderListings::Checking checking) {
  return std::make_shared<HostFolderDrive>(std::move(folder), checking);
}

void PutHostRootOnDriveC(pc::MachineConfig& config) {
  constexpr size_t kDriveC = 2;
  config.drives[kDriveC] = MakeHostFolderDrive(kHostRootFolder);
}

void PutHostFolderDrives(pc::MachineConfig& config, const std::array<std::string, 26>& folders) {
  for (size_t d = 0; d < folders.size(); ++d) {
    if (!folders[d].empty()) config.drives[d] = MakeHostFolderDrive(folders[d]);
  }
}

}  // namespace host
