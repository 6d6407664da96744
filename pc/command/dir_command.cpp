// DIR: the listing of a folder or a pattern, /W wide, /P by pages, /O in
// an order, /A by attributes.
#include <algorithm>

#include "pc/command/dos_calls.h"
#include "pc/command/paths.h"
#include "pc/command/shell.h"
#include "pc/command/text.h"
#include "pc/core/memory.h"

namespace pc::command {

namespace {

constexpr size_t kWideColumns = 5;
constexpr size_t kWideColumnChars = 16;
// The BIOS keeps the screen's last row at 0040:0084.
constexpr uint16_t kBiosDataSegment = 0x0040;
constexpr uint16_t kBiosLastRow = 0x0084;
constexpr uint8_t kDefaultLastRow = 24;
constexpr size_t kTopLines = 4;  // what a page leaves for the header
// /A looks at everything but the volume label.
constexpr uint8_t kEveryEntry = kAttrHidden | kAttrSystem | kAttrDirectory;
// /O alone: folders first, then by name.
constexpr std::string_view kDefaultOrder = "GN";

// The date and time of a directory entry as DIR shows them: 12-22-26  12:00p.
std::string EntryStamp(const FoundEntry& e) {
  unsigned year = (1980u + (e.date >> 9)) % 100u;
  unsigned month = (e.date >> 5) & 0x0Fu;
  unsigned day = e.date & 0x1Fu;
  unsigned hour = e.time >> 11;
  unsigned minute = (e.time >> 5) & 0x3Fu;
  char half = hour >= 12 ? 'p' : 'a';
  unsigned shown = hour % 12 == 0 ? 12 : hour % 12;
  return Format("%02u-%02u-%02u  %2u:%02u%c", month, day, year, shown, minute, half);
}

std::pair<std::string, std::string> NameAndExtension(const std::string& name) {
  if (name == "." || name == "..") return {name, ""};
  size_t dot = name.find('.');
  if (dot == std::string::npos) return {name, ""};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

std::string VolumeLine(uint8_t drive) {
  std::string root = std::string(1, char('A' + drive - 1)) + ":\\*.*";
  char letter = char('A' + drive - 1);
  for (const FoundEntry& e : FindAll(root, kAttrVolume)) {
    if (e.attributes & kAttrVolume) {
      std::string label = e.name;
      label.erase(std::remove(label.begin(), label.end(), '.'), label.end());
      return Format(" Volume in drive %c is %s\r\n", letter, label.c_str());
    }
  }
  return Format(" Volume in drive %c has no label\r\n", letter);
}

// What DIR lists for its parameter: a folder lists all of it, a name
// without extension all its extensions.
std::string DirPattern(const std::string& given) {
  if (given.empty()) return "*.*";
  std::string name = NamePart(given);
  if (name.empty() || name == "." || name == "..") return JoinPath(given, "*.*");
  if (!HasWildcards(given)) {
    std::optional<uint8_t> attributes = Attributes(given);
    if (attributes && (*attributes & kAttrDirectory)) return JoinPath(given, "*.*");
  }
  if (name.find('.') == std::string::npos) return given + ".*";
  return given;
}

uint8_t PageLines() {
  uint8_t last = PeekByte(kBiosDataSegment, kBiosLastRow);
  return uint8_t((last ? last : kDefaultLastRow) + 1 - kTopLines);
}

// /A[:]attributes: H hidden, S system, D folder, R read-only, A archive,
// each with "-" in front for "not"; /A alone shows every entry.
// Without /A: files and folders, not hidden or system ones.
struct AttributeFilter {
  uint8_t required = 0;
  uint8_t excluded = kAttrHidden | kAttrSystem;
  bool valid = true;
};

uint8_t AttributeOfLetter(char letter) {
  switch (letter) {
    case 'H':
      return kAttrHidden;
    case 'S':
      return kAttrSystem;
    case 'D':
      return kAttrDirectory;
    case 'R':
      return kAttrReadOnly;
    case 'A':
      return kAttrArchive;
    default:
      return 0;
  }
}

AttributeFilter ParseAttributes(std::string_view letters) {
  AttributeFilter filter;
  filter.excluded = 0;
  if (!letters.empty() && letters[0] == ':') letters.remove_prefix(1);
  for (size_t i = 0; i < letters.size(); ++i) {
    bool negated = letters[i] == '-' && i + 1 < letters.size();
    if (negated) ++i;
    uint8_t attribute = AttributeOfLetter(letters[i]);
    if (attribute == 0) filter.valid = false;
    (negated ? filter.excluded : filter.required) |= attribute;
  }
  return filter;
}

bool Passes(const AttributeFilter& filter, const FoundEntry& e) {
  return (e.attributes & filter.required) == filter.required &&
         (e.attributes & filter.excluded) == 0;
}

// /O[:]order: N name, E extension, S size, D date and time, G folders
// first, each with "-" in front for the reverse; the first letter decides
// first. Entries alike in all of them stay in the drive's order.
struct SortKey {
  char letter;
  bool reversed;
};

std::vector<SortKey> ParseOrder(std::string_view letters, bool* valid) {
  if (!letters.empty() && letters[0] == ':') letters.remove_prefix(1);
  if (letters.empty()) letters = kDefaultOrder;
  std::vector<SortKey> keys;
  for (size_t i = 0; i < letters.size(); ++i) {
    bool reversed = letters[i] == '-' && i + 1 < letters.size();
    if (reversed) ++i;
    if (std::string_view("NESDG").find(letters[i]) == std::string_view::npos) *valid = false;
    keys.push_back(SortKey{letters[i], reversed});
  }
  return keys;
}

// Negative, 0 or positive as a comes before, with or after b by one key.
int CompareBy(char letter, const FoundEntry& a, const FoundEntry& b) {
  auto order = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
  auto [aBase, aExt] = NameAndExtension(a.name);
  auto [bBase, bExt] = NameAndExtension(b.name);
  switch (letter) {
    case 'N':
      return aBase != bBase ? order(aBase, bBase) : order(aExt, bExt);
    case 'E':
      return order(aExt, bExt);
    case 'S':
      return order(a.size, b.size);
    case 'D':
      return order((uint32_t(a.date) << 16) | a.time, (uint32_t(b.date) << 16) | b.time);
    case 'G': {
      // Folders first: a folder is "less".
      bool aFolder = a.attributes & kAttrDirectory, bFolder = b.attributes & kAttrDirectory;
      return order(!aFolder, !bFolder);
    }
    default:
      return 0;
  }
}

void SortEntries(std::vector<FoundEntry>& found, const std::vector<SortKey>& keys) {
  std::stable_sort(found.begin(), found.end(), [&](const FoundEntry& a, const FoundEntry& b) {
    for (const SortKey& key : keys) {
      int c = CompareBy(key.letter, a, b);
      if (c != 0) return key.reversed ? c > 0 : c < 0;
    }
    return false;
  });
}

}  // namespace

void RunDir(Shell& shell, std::string_view args) {
  std::vector<std::string> words = SplitWords(args);
  bool wide = false;
  bool paged = false;
  std::vector<SortKey> order;
  AttributeFilter filter;
  for (const std::string& s : TakeSwitches(words)) {
    bool valid = true;
    if (s == "W") wide = true;
    if (s == "P") paged = true;
    if (s[0] == 'O') order = ParseOrder(std::string_view(s).substr(1), &valid);
    if (s[0] == 'A') {
      filter = ParseAttributes(std::string_view(s).substr(1));
      valid = filter.valid;
    }
    if (!valid) return Out("Invalid switch - /" + s + "\r\n");
  }
  std::string pattern = DirPattern(words.empty() ? std::string() : words[0]);
  uint8_t drive = DriveOf(pattern);
  if (!drive) drive = uint8_t(CurrentDrive() + 1);
  if (!CurrentDirectory(drive)) return Out(kInvalidDrive);
  std::vector<FoundEntry> found;
  for (const FoundEntry& e : FindAll(pattern, kEveryEntry))
    if (Passes(filter, e)) found.push_back(e);
  SortEntries(found, order);
  Out(VolumeLine(drive));
  std::string folder = FolderPart(pattern);
  Out(" Directory of " + FullFolderName(folder) + "\r\n\r\n");
  if (found.empty()) return Out(kFileNotFound);
  uint32_t bytes = 0;
  size_t lines = 0;
  size_t column = 0;
  std::string row;  // a wide listing's names so far
  auto line = [&](const std::string& text) {
    Out(text);
    if (paged && ++lines % PageLines() == 0) Pause();
  };
  for (const FoundEntry& e : found) {
    bool folderEntry = e.attributes & kAttrDirectory;
    if (!folderEntry) bytes += e.size;
    auto [base, ext] = NameAndExtension(e.name);
    if (wide) {
      std::string shown = folderEntry ? "[" + e.name + "]" : e.name;
      shown.resize(std::max(shown.size(), kWideColumnChars), ' ');
      row += shown;
      if (++column == kWideColumns) {
        column = 0;
        line(std::string(Trim(row)) + "\r\n");
        row.clear();
      }
      continue;
    }
    std::string size = folderEntry ? "<DIR>    " : Format("%9u", unsigned(e.size));
    line(Format("%-8s %-3s %s %s\r\n", base.c_str(), ext.c_str(), size.c_str(),
                EntryStamp(e).c_str()));
  }
  if (wide && column) line(std::string(Trim(row)) + "\r\n");
  Out(Format("%9u file(s) %10u bytes\r\n", unsigned(found.size()), unsigned(bytes)));
  Out(Format("%30u bytes free\r\n", unsigned(FreeBytes(drive).value_or(0))));
}

}  // namespace pc::command
