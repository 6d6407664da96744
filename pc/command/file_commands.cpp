// TYPE, DEL/ERASE and REN.
#include "pc/command/dos_calls.h"
#include "pc/command/paths.h"
#include "pc/command/shell.h"
#include "pc/command/text.h"

namespace pc::command {

namespace {

constexpr uint8_t kOpenRead = 0x00;
constexpr char kEndOfText = 0x1A;  // TYPE stops at Ctrl-Z
}  // namespace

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
