#include "pc/dos/folder_entries.h"

#include <algorithm>

#include "pc/dos/dos_path.h"

namespace pc {

namespace {

std::string UpperName(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) c = DosUpper(c);
  return upper;
}

}  // namespace

void AddEntry(FolderEntries& entries, ListedEntry entry) {
  std::vector<size_t>& filed = entries.byUpperName[UpperName(entry.name)];
  for (size_t at : filed) {
    if (entries.list[at].name == entry.name) return;
  }
  filed.push_back(entries.list.size());
  entries.list.push_back(std::move(entry));
}

bool RemoveEntry(FolderEntries& entries, const std::string& name) {
  auto filed = entries.byUpperName.find(UpperName(name));
  if (filed == entries.byUpperName.end()) return false;
  std::vector<size_t>& positions = filed->second;
  auto found = std::find_if(positions.begin(), positions.end(),
                            [&](size_t at) { return entries.list[at].name == name; });
  if (found == positions.end()) return false;
  const size_t at = *found;
  positions.erase(found);
  if (positions.empty()) entries.byUpperName.erase(filed);
  // The last entry takes the removed one's place.
  const size_t last = entries.list.size() - 1;
  if (at != last) {
    std::vector<size_t>& moved = entries.byUpperName[UpperName(entries.list[last].name)];
    std::replace(moved.begin(), moved.end(), last, at);
    entries.list[at] = std::move(entries.list[last]);
  }
  entries.list.pop_back();
  return true;
}

const ListedEntry* FindEntry(const FolderEntries& entries, std::string_view name) {
  auto filed = entries.byUpperName.find(UpperName(name));
  if (filed == entries.byUpperName.end()) return nullptr;
  const ListedEntry* found = nullptr;
  for (size_t at : filed->second) {
    const ListedEntry& candidate = entries.list[at];
    if (candidate.name == name) return &candidate;
    if (!found || candidate.name < found->name) found = &candidate;
  }
  return found;
}

}  // namespace pc
