#include "pc/dos/memory_drive.h"

#include <algorithm>
#include <ctime>
#include <map>

#include "pc/dos/local_opens.h"

namespace pc {

struct MemoryDrive::Node {
  bool folder = false;
  std::map<std::string, std::shared_ptr<Node>> entries;  // a folder's
  std::string bytes;                                     // a file's
  bool readOnly = false;
  int64_t modifiedSeconds = 0;
  LocalOpens opens;
};

// What the drive and its open files share: a file stays readable through
// its opens after the drive is gone, as a deleted host file does.
struct MemoryDrive::Store {
  std::shared_ptr<Node> root = std::make_shared<Node>();
  uint64_t capacityBytes = 0;
  uint64_t usedBytes = 0;
};

namespace {

using Node = MemoryDrive::Node;
using Store = MemoryDrive::Store;

int64_t Now() { return int64_t(time(nullptr)); }

DrivePath SplitPath(std::string_view text) {
  DrivePath parts;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find_first_of("/\\", pos);
    if (end == std::string_view::npos) end = text.size();
    if (end > pos) parts.emplace_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return parts;
}

std::shared_ptr<Node> Find(const Store& store, const DrivePath& path) {
  std::shared_ptr<Node> node = store.root;
  for (const std::string& part : path) {
    if (!node->folder) return nullptr;
    auto it = node->entries.find(part);
    if (it == node->entries.end()) return nullptr;
    node = it->second;
  }
  return node;
}

// The folder that holds path's last part, or nullptr.
std::shared_ptr<Node> Parent(const Store& store, const DrivePath& path) {
  if (path.empty()) return nullptr;
  std::shared_ptr<Node> parent = Find(store, DrivePath(path.begin(), path.end() - 1));
  return parent && parent->folder ? parent : nullptr;
}

class MemoryFile : public DriveFile {
 public:
  MemoryFile(std::shared_ptr<Store> store, std::shared_ptr<Node> node, bool writable)
      : store_(std::move(store)), node_(std::move(node)), writable_(writable) {
    node_->opens.Add(&open_);
  }
  ~MemoryFile() override { node_->opens.Remove(&open_); }

  ShareOutcome TakeShare(uint8_t access, uint8_t sharing, bool readOnlyFile) override {
    return node_->opens.TakeShare(open_, access, sharing, readOnlyFile);
  }
  DosError Read(uint32_t offset, uint8_t* data, size_t count, size_t* got) override {
    const std::string& bytes = node_->bytes;
    *got = offset >= bytes.size() ? 0 : std::min(count, bytes.size() - offset);
    std::copy_n(bytes.data() + (*got ? offset : 0), *got, data);
    return kErrNone;
  }
  DosError Write(uint32_t offset, const uint8_t* data, size_t count, size_t* put) override {
    *put = 0;
    if (!writable_) return kErrAccessDenied;
    std::string& bytes = node_->bytes;
    // A full disk takes what fits.
    uint64_t mostEnd = bytes.size() + (store_->capacityBytes - store_->usedBytes);
    uint64_t end = std::min<uint64_t>(uint64_t(offset) + count, mostEnd);
    count = end > offset ? size_t(end - offset) : 0;
    uint64_t growth = end > bytes.size() ? end - bytes.size() : 0;
    if (count == 0) return kErrNone;
    if (end > bytes.size()) bytes.resize(size_t(end), '\0');
    std::copy_n(data, count, bytes.begin() + offset);
    store_->usedBytes += growth;
    node_->modifiedSeconds = Now();
    *put = count;
    return kErrNone;
  }
  DosError Resize(uint32_t size) override {
    if (!writable_) return kErrAccessDenied;
    std::string& bytes = node_->bytes;
    if (size > bytes.size() && size - bytes.size() > store_->capacityBytes - store_->usedBytes) {
      return kErrDiskFull;
    }
    store_->usedBytes = store_->usedBytes - bytes.size() + size;
    bytes.resize(size, '\0');
    node_->modifiedSeconds = Now();
    return kErrNone;
  }
  DosError Size(uint64_t* size) override {
    *size = node_->bytes.size();
    return kErrNone;
  }
  DosError Commit() override { return kErrNone; }  // memory is the medium
  DosError Modified(int64_t* seconds) override {
    *seconds = node_->modifiedSeconds;
    return kErrNone;
  }
  DosError SetModified(int64_t seconds) override {
    node_->modifiedSeconds = seconds;
    return kErrNone;
  }
  DosError LockRange(uint32_t offset, uint32_t length) override {
    return node_->opens.Lock(open_, offset, length);
  }
  void UnlockRange(uint32_t offset, uint32_t length) override {
    node_->opens.Unlock(open_, offset, length);
  }
  bool RangeLockedByOthers(uint32_t offset, uint32_t length, bool) override {
    return node_->opens.LockedByOthers(open_, offset, length);
  }

 private:
  std::shared_ptr<Store> store_;
  std::shared_ptr<Node> node_;
  bool writable_;
  LocalOpen open_;
};

// Takes a file's bytes off the drive's count, when nothing names it any more.
void Forget(Store& store, const Node& node) {
  if (!node.folder) store.usedBytes -= node.bytes.size();
}

}  // namespace

MemoryDrive::MemoryDrive(uint64_t capacityBytes) : store_(std::make_shared<Store>()) {
  store_->root->folder = true;
  store_->capacityBytes = capacityBytes;
}

MemoryDrive::~MemoryDrive() = default;

void MemoryDrive::PutFolder(std::string_view path) {
  std::shared_ptr<Node> node = store_->root;
  for (const std::string& part : SplitPath(path)) {
    std::shared_ptr<Node>& next = node->entries[part];
    if (!next) {
      next = std::make_shared<Node>();
      next->folder = true;
      next->modifiedSeconds = Now();
    }
    node = next;
  }
}

void MemoryDrive::PutFile(std::string_view path, std::string_view bytes) {
  DrivePath parts = SplitPath(path);
  if (parts.empty()) return;
  std::string name = parts.back();
  parts.pop_back();
  std::string folder;
  for (const std::string& part : parts) folder += part + "/";
  PutFolder(folder);
  std::shared_ptr<Node> parent = Find(*store_, parts);
  std::shared_ptr<Node>& file = parent->entries[name];
  if (file) Forget(*store_, *file);
  file = std::make_shared<Node>();
  file->bytes = std::string(bytes);
  file->modifiedSeconds = Now();
  store_->usedBytes += bytes.size();
}

std::optional<std::string> MemoryDrive::FileBytes(std::string_view path) const {
  std::shared_ptr<Node> node = Find(*store_, SplitPath(path));
  if (!node || node->folder) return std::nullopt;
  return node->bytes;
}

EntryInfo MemoryDrive::Stat(const DrivePath& path) {
  EntryInfo info;
  std::shared_ptr<Node> node = Find(*store_, path);
  if (!node) return info;
  info.kind = node->folder ? EntryKind::kFolder : EntryKind::kFile;
  info.size = node->folder ? 0 : node->bytes.size();
  info.modifiedSeconds = node->modifiedSeconds;
  return info;
}

std::vector<std::string> MemoryDrive::ListFolder(const DrivePath& folder) {
  std::vector<std::string> names;
  std::shared_ptr<Node> node = Find(*store_, folder);
  if (!node || !node->folder) return names;
  for (const auto& entry : node->entries) names.push_back(entry.first);
  return names;
}

bool MemoryDrive::ReadOnly(const DrivePath& path, const EntryInfo&) {
  std::shared_ptr<Node> node = Find(*store_, path);
  return node && node->readOnly;
}

DosError MemoryDrive::SetReadOnly(const DrivePath& path, bool readOnly) {
  std::shared_ptr<Node> node = Find(*store_, path);
  if (!node) return kErrFileNotFound;
  node->readOnly = readOnly;
  return kErrNone;
}

DosError MemoryDrive::Open(const DrivePath& path, OpenHow how, uint8_t access, OpenedFile* opened) {
  std::shared_ptr<Node> parent = Parent(*store_, path);
  if (!parent) return kErrPathNotFound;
  std::shared_ptr<Node>& slot = parent->entries[path.back()];
  bool created = false;
  if (!slot) {
    if (how == OpenHow::kExisting) {
      parent->entries.erase(path.back());
      return kErrFileNotFound;
    }
    slot = std::make_shared<Node>();
    slot->modifiedSeconds = Now();
    created = true;
  } else if (how == OpenHow::kCreateNew) {
    return kErrFileExists;
  }
  if (slot->folder) return kErrAccessDenied;
  bool writable = created || AccessWrites(access) || how != OpenHow::kExisting;
  if (writable && slot->readOnly) return kErrAccessDenied;
  opened->file = std::make_unique<MemoryFile>(store_, slot, writable);
  opened->created = created;
  return kErrNone;
}

DosError MemoryDrive::MakeFolder(const DrivePath& path) {
  std::shared_ptr<Node> parent = Parent(*store_, path);
  if (!parent) return kErrPathNotFound;
  std::shared_ptr<Node>& slot = parent->entries[path.back()];
  if (slot) return kErrAccessDenied;
  slot = std::make_shared<Node>();
  slot->folder = true;
  slot->modifiedSeconds = Now();
  return kErrNone;
}

DosError MemoryDrive::RemoveFolder(const DrivePath& path) {
  std::shared_ptr<Node> parent = Parent(*store_, path);
  if (!parent) return kErrPathNotFound;
  auto it = parent->entries.find(path.back());
  if (it == parent->entries.end() || !it->second->folder) return kErrPathNotFound;
  if (!it->second->entries.empty()) return kErrAccessDenied;
  parent->entries.erase(it);
  return kErrNone;
}

DosError MemoryDrive::Delete(const DrivePath& path) {
  std::shared_ptr<Node> parent = Parent(*store_, path);
  if (!parent) return kErrPathNotFound;
  auto it = parent->entries.find(path.back());
  if (it == parent->entries.end()) return kErrFileNotFound;
  if (it->second->folder) return kErrAccessDenied;
  Forget(*store_, *it->second);
  parent->entries.erase(it);
  return kErrNone;
}

DosError MemoryDrive::Rename(const DrivePath& from, const DrivePath& to) {
  std::shared_ptr<Node> source = Parent(*store_, from);
  std::shared_ptr<Node> target = Parent(*store_, to);
  if (!source || !target) return kErrPathNotFound;
  auto it = source->entries.find(from.back());
  if (it == source->entries.end()) return kErrFileNotFound;
  if (target->entries.count(to.back())) return kErrAccessDenied;
  std::shared_ptr<Node> node = it->second;
  source->entries.erase(it);
  target->entries[to.back()] = node;
  return kErrNone;
}

DosError MemoryDrive::Replace(const DrivePath& from, const DrivePath& to) {
  std::shared_ptr<Node> source = Parent(*store_, from);
  std::shared_ptr<Node> target = Parent(*store_, to);
  if (!source || !target) return kErrPathNotFound;
  auto it = source->entries.find(from.back());
  if (it == source->entries.end()) return kErrFileNotFound;
  std::shared_ptr<Node> node = it->second;
  if (from == to) return kErrNone;
  auto old = target->entries.find(to.back());
  if (old != target->entries.end()) {
    if (old->second->folder) return kErrAccessDenied;
    Forget(*store_, *old->second);
  }
  source->entries.erase(from.back());
  target->entries[to.back()] = node;
  return kErrNone;
}

bool MemoryDrive::InUse(const DrivePath& path) {
  std::shared_ptr<Node> node = Find(*store_, path);
  return node && node->opens.InUse();
}

DosError MemoryDrive::FreeSpace(DriveSpace* space) {
  space->totalBytes = store_->capacityBytes;
  space->freeBytes = store_->capacityBytes - store_->usedBytes;
  return kErrNone;
}

}  // namespace pc
