// A folder's entries as a drive keeps them. Once there are many, each name
// is also filed under its DOS upper-case form, so that a name is found
// case-blind in a folder of thousands (a busy /tmp) without a comparison
// with each; a few are simply looked through.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pc {

enum class EntryKind : uint8_t {
  kMissing,     // no entry by that name
  kFile,        // a plain file
  kFolder,      // a folder
  kDevice,      // something that is no DOS file: a host device, pipe or socket
  kBrokenLink,  // a name that links to nothing: taken, but neither file nor folder
};

// An entry of a folder's listing, with what it is where the listing itself
// says so for certain: kMissing where it does not (a symbolic link, whose
// target may change without its folder; a file system that does not tell).
struct ListedEntry {
  std::string name;
  EntryKind kind = EntryKind::kMissing;
};

struct FolderEntries {
  std::vector<ListedEntry> list;  // in no order
  bool filed = false;             // byUpperName is kept (from kFiledFrom entries on)
  std::unordered_map<std::string, std::vector<size_t>> byUpperName;  // positions in list
};
constexpr size_t kFiledFrom = 64;

// Adds an entry that is not there yet (as a folder's own listing gives them).
void AppendEntry(FolderEntries& entries, ListedEntry entry);
// Adds the entry unless one of that exact name is there.
void AddEntry(FolderEntries& entries, ListedEntry entry);
// Removes the entry of that exact name; false when there is none.
bool RemoveEntry(FolderEntries& entries, const std::string& name);
// The entry of that exact name, else the smallest of those that match it
// case-blind (so that the choice never depends on the folder's order); null
// when none does.
const ListedEntry* FindEntry(const FolderEntries& entries, std::string_view name);

}  // namespace pc
