#include "host/drive_host_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/statfs.h>
#include <time.h>
#include <unistd.h>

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
// A file system in user space: what it shows may change where no watcher
// of ours hears of it.
constexpr long kUserSpaceFileSystem = 0x65735546;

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

bool Watchable(const struct statfs& fs) {
  return !IsRemoteFileSystem(long(fs.f_type)) && long(fs.f_type) != kUserSpaceFileSystem;
}

void ReadEntries(DIR* dir, pc::FolderEntries* entries) {
  while (dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..")
      AppendEntry(*entries, {std::string(name), KindOf(entry->d_type)});
  }
}

// Host paths as the drive makes them: absolute, no final slash but the
// root's.
std::string ParentOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}
std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }
std::string ChildOf(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

}  // namespace

FolderListings::FolderListings(Checking checking) : checking_(checking) {}

FolderListings::~FolderListings() {
  if (watch_) watch_->Leave(user_);
}

FolderWatch* FolderListings::Watcher() {
  if (!watchTried_ && checking_ == Checking::kWatchWherePossible) {
    watchTried_ = true;
    watch_ = FolderWatch::Shared();
    if (watch_) user_ = watch_->Join();
  }
  return watch_;
}

std::shared_ptr<const pc::FolderEntries> FolderListings::Kept(const std::string& hostFolder,
                                                              uint64_t lookup) {
  if (kept_.empty()) return nullptr;
  if (watch_ && (lookup == 0 || lookup != lookupTaken_)) {
    TakeChanges();
    lookupTaken_ = lookup;
  }
  auto kept = kept_.find(hostFolder);
  if (kept == kept_.end()) return nullptr;
  std::shared_ptr<const pc::FolderEntries> entries = kept->second.entries;
  if (kept->second.watch >= 0 ? KeptWatched(kept) : KeptByTimes(kept)) return entries;
  return nullptr;
}

bool FolderListings::KeptByTimes(KeptMap::iterator kept) {
  struct stat now;
  if (stat(kept->first.c_str(), &now) == 0 && Same(now, kept->second.folder)) return true;
  DropFrom(std::string(kept->first));
  return false;
}

// A listing below a kept one that names it stands for its path; the top of
// a chain is looked at: the same folder must still be there.
bool FolderListings::KeptWatched(KeptMap::iterator kept) {
  if (!kept->second.chainTop || kept->first == "/") return true;
  struct stat now;
  const struct stat& then = kept->second.folder;
  if (stat(kept->first.c_str(), &now) == 0 && now.st_dev == then.st_dev &&
      now.st_ino == then.st_ino)
    return true;
  DropFrom(std::string(kept->first));
  return false;
}

std::vector<std::string> FolderListings::List(const std::string& hostFolder) {
  std::vector<std::string> names;
  std::shared_ptr<const pc::FolderEntries> entries = Kept(hostFolder);
  if (!entries) entries = Read(hostFolder);
  names.reserve(entries->list.size());
  for (const pc::ListedEntry& entry : entries->list) names.push_back(entry.name);
  return names;
}

std::shared_ptr<const pc::FolderEntries> FolderListings::Read(const std::string& hostFolder) {
  if (Watcher()) return ReadWatched(hostFolder);
  return ReadByTimes(hostFolder);
}

std::shared_ptr<const pc::FolderEntries> FolderListings::ReadByTimes(
    const std::string& hostFolder) {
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
  ReadEntries(dir, entries.get());
  closedir(dir);
  if (keep) {
    DropFrom(hostFolder);
    if (kept_.size() >= kMostKept) DropAll();
    kept_[hostFolder] = Listing{folder, entries};
  }
  return entries;
}

// The watch is set before the names are read, so that a change made while
// they are read is reported too (applying it again changes nothing).
std::shared_ptr<const pc::FolderEntries> FolderListings::ReadWatched(
    const std::string& hostFolder) {
  auto entries = std::make_shared<pc::FolderEntries>();
  int fd = open(hostFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return entries;
  struct stat folder;
  struct statfs fs;
  bool keep = fstat(fd, &folder) == 0 && fstatfs(fd, &fs) == 0 && Watchable(fs);
  int watch = -1;
  if (keep) {
    DropFrom(hostFolder);
    if (kept_.size() >= kMostKept) DropAll();
    watch = watch_->Watch(user_, fd);
    if (watch < 0) {
      // No watch to be had (the user's watches are used up): this one is
      // kept by its times.
      close(fd);
      return ReadByTimes(hostFolder);
    }
  }
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    keep = false;
  } else {
    ReadEntries(dir, entries.get());
    closedir(dir);
  }
  if (!keep) {
    if (watch >= 0 && watched_.find(watch) == watched_.end()) watch_->Forget(user_, watch);
    return entries;
  }
  kept_[hostFolder] = Listing{folder, entries, watch, !ChainedBelowKept(hostFolder)};
  watched_[watch].push_back(hostFolder);
  return entries;
}

bool FolderListings::ChainedBelowKept(const std::string& hostFolder) {
  if (hostFolder == "/") return false;
  auto parent = kept_.find(ParentOf(hostFolder));
  if (parent == kept_.end()) return false;
  const std::string name = NameOf(hostFolder);
  const pc::ListedEntry* entry = pc::FindEntry(*parent->second.entries, name);
  return entry && entry->name == name && entry->kind == pc::EntryKind::kFolder;
}

void FolderListings::TakeChanges() {
  changes_.clear();
  if (!watch_->Changes(user_, &changes_)) {
    DropAll();
    return;
  }
  for (const FolderWatch::Change& change : changes_) Apply(change);
}

void FolderListings::Apply(const FolderWatch::Change& change) {
  auto watched = watched_.find(change.watch);
  if (watched == watched_.end()) return;
  const std::vector<std::string> paths = watched->second;
  for (const std::string& path : paths) {
    if (FolderGone(change.mask)) {
      DropFrom(path);
    } else if (NamesChanged(change.mask)) {
      // Whatever was kept under that name may be another folder now.
      DropFrom(ChildOf(path, change.name));
      auto kept = kept_.find(path);
      if (kept != kept_.end()) Patch(kept->second, change);
    }
  }
}

void FolderListings::Patch(Listing& listing, const FolderWatch::Change& change) {
  // A listing still in a caller's hands stays as it was given.
  if (listing.entries.use_count() > 1)
    listing.entries = std::make_shared<pc::FolderEntries>(*listing.entries);
  if (FolderNameAdded(change.mask)) {
    // What a new name is, but a folder, is left to a look at it.
    AddEntry(*listing.entries,
             {change.name,
              ChangeIsFolder(change.mask) ? pc::EntryKind::kFolder : pc::EntryKind::kMissing});
  } else {
    RemoveEntry(*listing.entries, change.name);
  }
}

void FolderListings::DropFrom(const std::string& hostPath) {
  if (hostPath == "/") {
    DropAll();
    return;
  }
  auto kept = kept_.find(hostPath);
  if (kept != kept_.end()) Drop(kept);
  // Below it: the paths from hostPath + "/" up to (not including) hostPath
  // + "0", the character after the slash.
  auto below = kept_.lower_bound(hostPath + "/");
  const std::string end = hostPath + "0";
  while (below != kept_.end() && below->first < end) Drop(below++);
}

void FolderListings::Drop(KeptMap::iterator kept) {
  auto watched = watched_.find(kept->second.watch);
  if (watched != watched_.end()) {
    std::vector<std::string>& paths = watched->second;
    paths.erase(std::remove(paths.begin(), paths.end(), kept->first), paths.end());
    if (paths.empty()) {
      watch_->Forget(user_, watched->first);
      watched_.erase(watched);
    }
  }
  kept_.erase(kept);
}

void FolderListings::DropAll() {
  for (const auto& [watch, paths] : watched_) watch_->Forget(user_, watch);
  watched_.clear();
  kept_.clear();
}

}  // namespace host
