// DIR, TYPE, COPY, DEL/ERASE and REN.
#include <algorithm>
#include <cstdio>

#include "pc/command/dos_calls.h"
#include "pc/command/paths.h"
#include "pc/command/shell.h"
#include "pc/command/text.h"
#include "pc/core/memory.h"

namespace pc::command {

namespace {

constexpr uint8_t kOpenRead = 0x00;
constexpr char kEndOfText = 0x1A;  // TYPE stops at Ctrl-Z
constexpr uint8_t kListed = kAttrDirectory;
constexpr size_t kWideColumns = 5;
constexpr size_t kWideColumnChars = 16;
// The BIOS keeps the screen's last row at 0040:0084.
constexpr uint16_t kBiosDataSegment = 0x0040;
constexpr uint16_t kBiosLastRow = 0x0084;
constexpr uint8_t kDefaultLastRow = 24;
constexpr size_t kTopLines = 4;  // what a page leaves for the header

std::string Format(const char* format, auto... values) {
  char text[128];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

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

}  // namespace

void RunDir(Shell& shell, std::string_view args) {
  std::vector<std::string> words = SplitWords(args);
  bool wide = false;
  bool paged = false;
  for (const std::string& s : TakeSwitches(words)) {
    if (s == "W") wide = true;
    if (s == "P") paged = true;
  }
  std::string pattern = DirPattern(words.empty() ? std::string() : words[0]);
  uint8_t drive = DriveOf(pattern);
  if (!drive) drive = uint8_t(CurrentDrive() + 1);
  if (!CurrentDirectory(drive)) return Out(kInvalidDrive);
  std::vector<FoundEntry> found = FindAll(pattern, kListed);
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

void RunType(Shell& shell, std::string_view args) {
  std::vector<std::string> words = SplitWords(args);
  if (words.empty()) return Out(kParameterMissing);
  HandleResult h = OpenFile(words[0], kOpenRead);
  if (!h.ok()) return Out(h.error == kErrAccessDenied ? kAccessDenied : kFileNotFound);
  std::string text = ReadAll(uint16_t(h.handle));
  CloseFile(h.handle);
  size_t end = text.find(kEndOfText);
  Out(std::string_view(text).substr(0, end));
}

void RunCopy(Shell& shell, std::string_view args) {
  std::vector<std::string> words = SplitWords(args);
  TakeSwitches(words);  // /A /B /V change nothing here
  if (words.empty()) return Out(kParameterMissing);
  std::string source = words[0];
  std::string target = words.size() > 1 ? words[1] : std::string();
  std::optional<uint8_t> sourceAttributes =
      HasWildcards(source) ? std::nullopt : Attributes(source);
  if (sourceAttributes && (*sourceAttributes & kAttrDirectory)) source = JoinPath(source, "*.*");
  std::vector<FoundEntry> found = FindAll(source, 0);
  std::optional<uint8_t> targetAttributes = target.empty() ? std::nullopt : Attributes(target);
  bool toFolder = target.empty() || target.back() == '\\' || target.back() == ':' ||
                  (targetAttributes && (*targetAttributes & kAttrDirectory));
  bool showNames = HasWildcards(source) || found.size() > 1;
  unsigned copied = 0;
  if (found.empty()) Out(kFileNotFound);
  for (const FoundEntry& e : found) {
    std::string from = JoinPath(FolderPart(source), e.name);
    std::string to =
        toFolder ? JoinPath(target, e.name)
                 : (HasWildcards(target)
                        ? JoinPath(FolderPart(target), ApplyNamePattern(e.name, NamePart(target)))
                        : target);
    if (showNames) Out(from + "\r\n");
    if (FullFolderName(FolderPart(from)) == FullFolderName(FolderPart(to)) &&
        EqualsNoCase(NamePart(from), NamePart(to))) {
      Out("File cannot be copied onto itself\r\n");
      continue;
    }
    HandleResult in = OpenFile(from, kOpenRead);
    if (!in.ok()) {
      Out(kAccessDenied);
      continue;
    }
    std::string bytes = ReadAll(uint16_t(in.handle));
    CloseFile(in.handle);
    HandleResult out = CreateFile(to);
    if (!out.ok()) {
      Out(kAccessDenied);
      continue;
    }
    WriteHandle(uint16_t(out.handle), bytes);
    CloseFile(out.handle);
    ++copied;
  }
  Out(Format("%9u file(s) copied\r\n", copied));
}

void RunDel(Shell& shell, std::string_view args) {
  std::vector<std::string> words = SplitWords(args);
  TakeSwitches(words);
  if (words.empty()) return Out(kParameterMissing);
  std::string pattern = words[0];
  std::optional<uint8_t> attributes = HasWildcards(pattern) ? std::nullopt : Attributes(pattern);
  if (attributes && (*attributes & kAttrDirectory)) pattern = JoinPath(pattern, "*.*");
  if (NamePart(pattern) == "*.*") {
    Out("All files in directory will be deleted!\r\nAre you sure (Y/N)?");
    uint8_t answer = ReadCharNoEcho();
    Out(std::string(1, char(answer)) + "\r\n");
    if (answer != 'Y' && answer != 'y') return;
  }
  std::vector<FoundEntry> found = FindAll(pattern, 0);
  if (found.empty()) return Out(kFileNotFound);
  for (const FoundEntry& e : found) {
    if (DeleteFile(JoinPath(FolderPart(pattern), e.name)) == kErrAccessDenied) Out(kAccessDenied);
  }
}

void RunRen(Shell& shell, std::string_view args) {
  std::vector<std::string> words = SplitWords(args);
  if (words.size() < 2) return Out(kParameterMissing);
  const std::string& from = words[0];
  const std::string& to = words[1];
  if (!FolderPart(to).empty()) return Out(kSyntaxError);  // the new name has no path
  std::vector<FoundEntry> found = FindAll(from, 0);
  if (found.empty()) return Out(kDuplicateName);
  bool failed = false;
  for (const FoundEntry& e : found) {
    std::string folder = FolderPart(from);
    std::string newName = ApplyNamePattern(e.name, to);
    if (RenameFile(JoinPath(folder, e.name), JoinPath(folder, newName)) != 0) failed = true;
  }
  if (failed) Out(kDuplicateName);
}

}  // namespace pc::command
