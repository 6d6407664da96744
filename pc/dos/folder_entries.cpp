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

void FileAll(FolderEntries& entries) {
  entries.filed = true;
  for (size_t at = 0; at < entries.list.size(); ++at)
    entries.byUpperName[UpperName(entries.list[at].name)].push_back(at);
}

// The positions of the entries that may match name case-blind: those filed
// under its upper-case form, or all of them while nothing is filed.
template <typename Visit>
void ForCandidates(const FolderEntries& entries, std::string_view name, Visit visit) {
  if (!entries.filed) {
    for (size_t at = 0; at < entries.list.size(); ++at) {
      if (EqualsCaseBlind(entries.list[at].name, name) && !visit(at)) return;
    }
    return;
  }
  auto filed = entries.byUpperName.find(UpperName(name));
  if (filed == entries.byUpperName.end()) return;
  for (size_t at : filed->second) {
    if (!visit(at)) return;
  }
}

}  // namespace

void AppendEntry(FolderEntries& entries, ListedEntry entry) {
  if (entries.filed) entries.byUpperName[UpperName(entry.name)].push_back(entries.list.size());
  entries.list.push_back(std::move(entry));
  if (!entries.filed && entries.list.size() >= kFiledFrom) FileAll(entries);
}

void AddEntry(FolderEntries& entries, ListedEntry entry) {
  bool there = false;
  ForCandidates(entries, entry.name, [&](size_t at) {
    there = entries.list[at].name == entry.name;
    return !there;
  });
  if (!there) AppendEntry(entries, std::move(entry));
}

bool RemoveEntry(FolderEntries& entries, const std::string& name) {
  size_t at = entries.list.size();
  ForCandidates(entries, name, [&](size_t candidate) {
    if (entries.list[candidate].name != name) return true;
    at = candidate;
    return false;
  });
  if (at == entries.list.size()) return false;
  const size_t last = entries.list.size() - 1;
  if (entries.filed) {
    auto filed = entries.byUpperName.find(UpperName(name));
    std::vector<size_t>& positions = filed->second;
    positions.erase(std::find(positions.begin(), positions.end(), at));
    if (positions.empty()) entries.byUpperName.erase(filed);
    if (at != last) {
      std::vector<size_t>& moved = entries.byUpperName[UpperName(entries.list[last].name)];
      std::replace(moved.begin(), moved.end(), last, at);
    }
  }
  // The last entry takes the removed one's place.
  if (at != last) entries.list[at] = std::move(entries.list[last]);
  entries.list.pop_back();
  return true;
}

const ListedEntry* FindEntry(const FolderEntries& entries, std::string_view name) {
  const ListedEntry* found = nullptr;
  ForCandidates(entries, name, [&](size_t at) {
    const ListedEntry& candidate = entries.list[at];
    if (candidate.name == name) {
      found = &candidate;
      return false;
    }
    if (!found || candidate.name < found->name) found = &candidate;
    return true;
  });
  return found;
}

}  // namespace pc
