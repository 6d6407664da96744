#include "host/drive_host_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/statfs.h>
#include <time.h>

#include <algorithm>
#include <cstdint>

#include "host/remote_file_systems.h"

namespace host {

namespace {

// How old the folder's times must be when it is read for the listing to be
// kept: more than a step of the clock its file system stamps times with. A
// time with no part of a second comes from a file system that keeps whole
// seconds, or two (the diskette kind); one with a part of a second shows how
// fine its clock is, and ten of those steps, at least a few ticks of the
// host's clock, are waited.
constexpr int64_t kCoarseSettledNs = 2'000'000'000;
constexpr int64_t kFineSettledLeastNs = 20'000'000;
constexpr int64_t kFineStepsWaited = 10;
constexpr int64_t kNsPerSecond = 1'000'000'000;
constexpr int64_t kDecimal = 10;
// Listings kept at most; past that they are all dropped and kept afresh.
constexpr size_t kMostKept = 64;

int64_t Ns(const timespec& t) { return int64_t(t.tv_sec) * kNsPerSecond + t.tv_nsec; }

bool Same(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_nlink == b.st_nlink && Ns(a.st_mtim) == Ns(b.st_mtim) &&
         Ns(a.st_ctim) == Ns(b.st_ctim);
}

// The step of the clock a time was stamped with, at least: the largest
// power of ten of nanoseconds its part of a second is made of; a whole
// second's when it has none.
int64_t StepOf(const timespec& t) {
  if (t.tv_nsec == 0) return kNsPerSecond;
  int64_t step = 1;
  while ((t.tv_nsec / step) % kDecimal == 0) step *= kDecimal;
  return step;
}

int64_t SettledNs(const struct stat& folder) {
  if (folder.st_mtim.tv_nsec == 0 || folder.st_ctim.tv_nsec == 0) return kCoarseSettledNs;
  int64_t step = std::max(StepOf(folder.st_mtim), StepOf(folder.st_ctim));
  return std::max(kFineSettledLeastNs, step * kFineStepsWaited);
}

// What the folder's own entry says its name is; links and unknown types are
// left for a look at the entry itself.
pc::EntryKind KindOf(unsigned char type) {
  switch (type) {
    case DT_REG:
      return pc::EntryKind::kFile;
    case DT_DIR:
      return pc::EntryKind::kFolder;
    case DT_CHR:
    case DT_BLK:
    case DT_FIFO:
    case DT_SOCK:
      return pc::EntryKind::kDevice;
    default:
      return pc::EntryKind::kMissing;
  }
}

}  // namespace

std::shared_ptr<const pc::FolderEntries> FolderListings::Kept(const std::string& hostFolder) {
  auto kept = kept_.find(hostFolder);
  if (kept == kept_.end()) return nullptr;
  struct stat now;
  if (stat(hostFolder.c_str(), &now) == 0 && Same(now, kept->second.folder))
    return kept->second.entries;
  kept_.erase(kept);
  return nullptr;
}

std::vector<std::string> FolderListings::List(const std::string& hostFolder) {
  std::vector<std::string> names;
  std::shared_ptr<const pc::FolderEntries> entries = Kept(hostFolder);
  if (!entries) entries = Read(hostFolder);
  names.reserve(entries->size());
  for (const pc::ListedEntry& entry : *entries) names.push_back(entry.name);
  return names;
}

std::shared_ptr<const pc::FolderEntries> FolderListings::Read(const std::string& hostFolder) {
  timespec started;
  clock_gettime(CLOCK_REALTIME_COARSE, &started);
  auto entries = std::make_shared<pc::FolderEntries>();
  DIR* dir = opendir(hostFolder.c_str());
  if (!dir) return entries;
  struct stat folder;
  struct statfs fs;
  bool keep = fstat(dirfd(dir), &folder) == 0 &&
              Ns(folder.st_mtim) + SettledNs(folder) < Ns(started) &&
              Ns(folder.st_ctim) + SettledNs(folder) < Ns(started) &&
              fstatfs(dirfd(dir), &fs) == 0 && !IsRemoteFileSystem(long(fs.f_type));
  while (dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") entries->push_back({std::string(name), KindOf(entry->d_type)});
  }
  closedir(dir);
  if (keep) {
    if (kept_.size() >= kMostKept) kept_.clear();
    kept_[hostFolder] = Listing{folder, entries};
  }
  return entries;
}

}  // namespace host
