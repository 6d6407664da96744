// Find first and find next (4Eh, 4Fh) through the disk transfer area, and
// setting and getting that area (1Ah, 2Fh). The DTA's first 21 bytes are
// DOS's own: they keep the search's number and how far it has come, so
// that several searches can run side by side, each in its own DTA.
#include <algorithm>

#include "pc/core/memory.h"
#include "pc/dos/dos_path.h"
#include "pc/dos/dos_state.h"
#include "pc/dos/drive_names.h"
#include "pc/dos/file_open.h"
#include "pc/dos/file_times.h"
#include "pc/dos/guest_strings.h"
#include "pc/dos/services.h"
#include "pc/dos/short_names.h"

namespace pc {

namespace {

// DTA layout.
constexpr uint16_t kDtaDrive = 0x00;
constexpr uint16_t kDtaPattern = 0x01;
constexpr uint16_t kDtaSearchAttributes = 0x0C;
constexpr uint16_t kDtaNextIndex = 0x0D;
constexpr uint16_t kDtaSearchId = 0x0F;
constexpr uint16_t kDtaAttribute = 0x15;
constexpr uint16_t kDtaTime = 0x16;
constexpr uint16_t kDtaDate = 0x18;
constexpr uint16_t kDtaSize = 0x1A;
constexpr uint16_t kDtaName = 0x1E;
constexpr size_t kDtaNameBytes = 13;
constexpr size_t kMaxSearches = 32;
constexpr uint32_t kMaxReportedSize = 0xFFFFFFFF;

bool IsDotEntry(std::string_view name) { return name == "." || name == ".."; }

SearchRecord* FindSearch(uint32_t id) {
  for (SearchRecord& s : Dos().searches) {
    if (s.id == id) return &s;
  }
  return nullptr;
}

void DropSearch(uint32_t id) {
  auto& searches = Dos().searches;
  searches.erase(std::remove_if(searches.begin(), searches.end(),
                                [id](const SearchRecord& s) { return s.id == id; }),
                 searches.end());
}

// What a name of the search's folder is; "." is the folder and ".." the
// one above it.
EntryInfo EntryOf(DosDrive& drive, const DrivePath& folder, const std::string& name) {
  DrivePath path = folder;
  if (name == "..") {
    if (!path.empty()) path.pop_back();
  } else if (name != ".") {
    path.push_back(name);
  }
  return drive.Stat(path);
}

// Writes the next entry of the search that still exists into the DTA.
bool ReportNext(SearchRecord& search, uint16_t index) {
  FarPtr dta = Dos().dta;
  DosDrive* drive = DriveOf(search.drive);
  if (!drive) return false;
  while (index < search.names.size()) {
    const std::string& name = search.names[index++];
    EntryInfo entry = EntryOf(*drive, search.folder, name);
    bool folder = entry.kind == EntryKind::kFolder;
    if (!folder && entry.kind != EntryKind::kFile) continue;  // gone since the search began
    DrivePath path = search.folder;
    path.push_back(name);
    // A folder one may not write in shows read-only, as a file does.
    uint16_t readOnly = drive->ReadOnly(path, entry) ? kAttrReadOnly : 0;
    uint16_t attributes = uint16_t((folder ? kAttrDirectory : kAttrArchive) | readOnly);
    DosStamp stamp = DosStampOf(time_t(entry.modifiedSeconds));
    uint32_t size = folder ? 0 : uint32_t(std::min<uint64_t>(entry.size, kMaxReportedSize));
    std::string shown = IsDotEntry(name) ? name : *ShortNameOf(name);
    PokeByte(dta.segment, uint16_t(dta.offset + kDtaAttribute), uint8_t(attributes));
    PokeWord(dta.segment, uint16_t(dta.offset + kDtaTime), stamp.time);
    PokeWord(dta.segment, uint16_t(dta.offset + kDtaDate), stamp.date);
    PokeDword(dta.segment, uint16_t(dta.offset + kDtaSize), size);
    for (size_t i = 0; i < kDtaNameBytes; ++i) {
      PokeByte(dta.segment, uint16_t(dta.offset + kDtaName + i), 0);
    }
    WriteAsciiz(dta.segment, uint16_t(dta.offset + kDtaName), shown);
    PokeWord(dta.segment, uint16_t(dta.offset + kDtaNextIndex), index);
    PokeDword(dta.segment, uint16_t(dta.offset + kDtaSearchId), search.id);
    return true;
  }
  return false;
}

// The entries of a folder that a search for pattern with these attributes
// sees: valid 8.3 names only, files always, folders when asked for, "."
// and ".." outside a drive's root; in name order with "." and ".." first.
std::vector<std::string> MatchingEntries(DosDrive& drive, const DrivePath& folder,
                                         const std::string& fcbPattern, uint16_t attributes) {
  std::vector<std::pair<std::string, std::string>> found;  // shown name, drive's name
  std::vector<std::string> names = drive.ListFolder(folder);
  if (!folder.empty()) {
    names.emplace_back(".");
    names.emplace_back("..");
  }
  for (const std::string& name : names) {
    std::string shown;
    if (IsDotEntry(name)) {
      shown = name;
    } else {
      std::optional<std::string> shortName = ShortNameOf(name);
      if (!shortName) continue;
      shown = *shortName;
    }
    std::string form = IsDotEntry(shown) ? FcbFormOfPattern(shown) : FcbFormOfName(shown);
    if (!MatchesFcbPattern(fcbPattern, form)) continue;
    EntryKind kind = EntryOf(drive, folder, name).kind;
    if (kind == EntryKind::kFolder ? !(attributes & kAttrDirectory) : kind != EntryKind::kFile) {
      continue;
    }
    found.emplace_back(shown, name);
  }
  std::sort(found.begin(), found.end());
  // One entry per name DOS can see: of two spellings the first wins.
  found.erase(std::unique(found.begin(), found.end(),
                          [](const auto& a, const auto& b) { return a.first == b.first; }),
              found.end());
  std::vector<std::string> result;
  for (auto& f : found) result.push_back(f.second);
  return result;
}

}  // namespace

void DosSetDta(Regs& regs) {
  Dos().dta = FarPtr{regs.ds, regs.dx};
  SucceedCall(regs);
}

void DosGetDta(Regs& regs) {
  regs.es = Dos().dta.segment;
  regs.bx = Dos().dta.offset;
  SucceedCall(regs);
}

void DosFindFirst(Regs& regs) {
  std::optional<std::string> text = ReadAsciiz(regs.ds, regs.dx);
  if (!text) return FailCall(regs, kErrPathNotFound);
  uint16_t attributes = regs.cx;
  ResolvedPath path = ResolveDosPath(*text);
  if (path.error != kErrNone) return FailCall(regs, path.error);
  // No volume labels here; a search for only the label finds nothing.
  if (!path.endsInName || attributes == kAttrVolume) return FailCall(regs, kErrNoMoreFiles);

  std::vector<std::string> folder(path.components.begin(), path.components.end() - 1);
  std::string lastPart(*text);
  size_t cut = lastPart.find_last_of("\\/:");
  if (cut != std::string::npos) lastPart.erase(0, cut + 1);
  while (!lastPart.empty() && lastPart.back() == '.') lastPart.pop_back();

  DosState& dos = Dos();
  SearchRecord search;
  search.id = dos.nextSearchId++;
  search.drive = path.drive;
  search.folder = folder;
  search.names = MatchingEntries(*path.onDrive, folder, FcbFormOfPattern(lastPart), attributes);
  if (search.names.empty()) return FailCall(regs, kErrNoMoreFiles);

  FarPtr dta = dos.dta;
  PokeByte(dta.segment, uint16_t(dta.offset + kDtaDrive), uint8_t(path.drive + 1));
  std::string form = FcbFormOfPattern(lastPart);
  CopyToMemory(dta.segment, uint16_t(dta.offset + kDtaPattern), form.data(), kFcbNameForm);
  PokeByte(dta.segment, uint16_t(dta.offset + kDtaSearchAttributes), uint8_t(attributes));
  if (dos.searches.size() >= kMaxSearches) dos.searches.erase(dos.searches.begin());
  dos.searches.push_back(std::move(search));
  SearchRecord& kept = dos.searches.back();
  if (!ReportNext(kept, 0)) {
    DropSearch(kept.id);
    return FailCall(regs, kErrNoMoreFiles);
  }
  SucceedCall(regs);
}

void DosFindNext(Regs& regs) {
  FarPtr dta = Dos().dta;
  uint32_t id = PeekDword(dta.segment, uint16_t(dta.offset + kDtaSearchId));
  uint16_t index = PeekWord(dta.segment, uint16_t(dta.offset + kDtaNextIndex));
  SearchRecord* search = FindSearch(id);
  if (!search || !ReportNext(*search, index)) {
    if (search) DropSearch(id);
    return FailCall(regs, kErrNoMoreFiles);
  }
  SucceedCall(regs);
}

}  // namespace pc
