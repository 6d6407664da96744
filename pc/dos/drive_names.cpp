#include "pc/dos/drive_names.h"

#include "pc/core/machine.h"
#include "pc/dos/dos_path.h"
#include "pc/dos/dos_state.h"

namespace pc {

namespace {

bool Exists(EntryKind kind) {
  return kind == EntryKind::kFile || kind == EntryKind::kFolder || kind == EntryKind::kDevice;
}

// The name in a listing the drive keeps: the exact spelling, else the
// smallest that matches case-blind; empty when none does.
std::string FindInListing(const FolderEntries& entries, std::string_view name, EntryKind* kind) {
  const ListedEntry* found = FindEntry(entries, name);
  if (!found) return std::string();
  *kind = found->kind;
  return found->name;
}

}  // namespace

std::string FindCaseBlind(DosDrive& drive, const DrivePath& folder, std::string_view name,
                          EntryInfo* entry, bool kindOnly, uint64_t lookup) {
  DrivePath path = folder;
  if (std::shared_ptr<const FolderEntries> kept = drive.KeptListing(folder, lookup)) {
    EntryKind kind = EntryKind::kMissing;
    std::string found = FindInListing(*kept, name, &kind);
    *entry = EntryInfo{};
    if (found.empty()) return found;
    if (kindOnly && kind != EntryKind::kMissing) {
      entry->kind = kind;
      return found;
    }
    path.push_back(found);
    *entry = drive.Stat(path);
    return found;
  }
  path.emplace_back(name);
  *entry = drive.Stat(path);
  if (entry->kind != EntryKind::kMissing) return std::string(name);
  std::string found;
  for (const std::string& candidate : drive.ListFolder(folder)) {
    if (EqualsCaseBlind(candidate, name) && (found.empty() || candidate < found)) {
      found = candidate;
    }
  }
  if (found.empty()) return found;
  path.back() = found;
  *entry = drive.Stat(path);
  return found;
}

ResolvedPath ResolveDosPath(std::string_view dosName) {
  DosState& dos = Dos();
  ResolvedPath result;
  DosPathParts parts = ParseDosPath(dosName, dos.currentDrive, dos.currentDirs);
  result.drive = parts.drive;
  result.endsInName = parts.endsInName;
  result.lastHasWildcard = parts.lastHasWildcard;
  if (parts.error != kErrNone) {
    result.error = parts.error == kErrInvalidDrive ? kErrPathNotFound : parts.error;
    return result;
  }
  DosDrive* drive = DriveOf(parts.drive);
  if (!drive) {
    result.error = kErrPathNotFound;
    return result;
  }
  result.onDrive = drive;
  // Every folder along the path is looked at as of the same moment.
  static uint64_t lookups = 0;
  const uint64_t lookup = ++lookups;
  result.entry.kind = EntryKind::kFolder;
  result.exists = true;
  result.isDirectory = true;
  for (size_t i = 0; i < parts.components.size(); ++i) {
    bool last = i + 1 == parts.components.size();
    const std::string& wanted = parts.components[i];
    EntryInfo entry;
    std::string actual =
        (last && parts.lastHasWildcard)
            ? std::string()
            : FindCaseBlind(*drive, result.components, wanted, &entry, !last, lookup);
    if (actual.empty()) {
      if (!last) {
        result.error = kErrPathNotFound;
        return result;
      }
      result.components.push_back(wanted);
      result.entry = EntryInfo{};
      result.exists = false;
      result.isDirectory = false;
      break;
    }
    result.components.push_back(actual);
    bool isDir = entry.kind == EntryKind::kFolder;
    if (!last && !isDir) {
      result.error = kErrPathNotFound;
      return result;
    }
    if (last) {
      result.entry = entry;
      result.exists = Exists(entry.kind);
      result.isDirectory = isDir;
    }
  }
  return result;
}

DosError ExistingFile(const std::string& name, ResolvedPath* path) {
  *path = ResolveDosPath(name);
  if (path->error != kErrNone) return path->error;
  if (!path->endsInName || path->lastHasWildcard || !path->exists) return kErrFileNotFound;
  return kErrNone;
}

void SetUpDrives() {
  DosState& dos = Dos();
  const MachineConfig& config = TheMachine().config;
  for (int d = 0; d < kDriveCount; ++d) {
    dos.drives[d] = config.drives[d];
    dos.currentDirs[d].clear();
  }
  // Z: is always the machine's own: the drive its programs are served on.
  dos.programDrive = std::make_shared<ServedDrive>();
  dos.drives[kNativeProgramDrive] = dos.programDrive;
  dos.currentDrive = kDriveC;
  DosDrive* c = DriveOf(kDriveC);
  DrivePath start;
  if (c && c->FindHostFolder(config.workingDirectory, &start)) dos.currentDirs[kDriveC] = start;
}

}  // namespace pc
