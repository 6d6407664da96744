// COPY: files one by one to a folder, a name or a pattern, or several
// joined into one with "+".
#include "pc/command/dos_calls.h"
#include "pc/command/paths.h"
#include "pc/command/shell.h"
#include "pc/command/text.h"

namespace pc::command {

namespace {

constexpr uint8_t kOpenRead = 0x00;
constexpr char kEndOfText = 0x1A;  // Ctrl-Z
constexpr char kJoin = '+';

std::string CopiedLine(unsigned files) { return Format("%9u file(s) copied\r\n", files); }

bool SameFile(const std::string& a, const std::string& b) {
  return FullFolderName(FolderPart(a)) == FullFolderName(FolderPart(b)) &&
         EqualsNoCase(NamePart(a), NamePart(b));
}

bool NamesFolder(const std::string& target) {
  if (target.empty() || target.back() == '\\' || target.back() == ':') return true;
  std::optional<uint8_t> attributes = Attributes(target);
  return attributes && (*attributes & kAttrDirectory);
}

std::optional<std::string> ReadWhole(const std::string& name) {
  HandleResult in = OpenFile(name, kOpenRead);
  if (!in.ok()) return std::nullopt;
  std::string bytes = ReadAll(uint16_t(in.handle));
  CloseFile(in.handle);
  return bytes;
}

// One source (a name, a folder or a pattern), each file copied as it is.
void CopyEach(const std::string& given, const std::string& target) {
  std::string source = given;
  std::optional<uint8_t> sourceAttributes =
      HasWildcards(source) ? std::nullopt : Attributes(source);
  if (sourceAttributes && (*sourceAttributes & kAttrDirectory)) source = JoinPath(source, "*.*");
  std::vector<FoundEntry> found = FindAll(source, 0);
  bool toFolder = NamesFolder(target);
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
    if (SameFile(from, to)) {
      Out("File cannot be copied onto itself\r\n");
      continue;
    }
    std::optional<std::string> bytes = ReadWhole(from);
    if (!bytes) {
      Out(kAccessDenied);
      continue;
    }
    HandleResult out = CreateFile(to);
    if (!out.ok()) {
      Out(kAccessDenied);
      continue;
    }
    WriteHandle(uint16_t(out.handle), *bytes);
    CloseFile(out.handle);
    ++copied;
  }
  Out(CopiedLine(copied));
}

// Sources joined with "+" into one target (the first source itself when
// none is named: the others are appended to it). Each source may be a
// pattern, its files joined in the drive's order. As DOS does for a join,
// the copy is of text unless /B is given: each source up to its first
// Ctrl-Z, and one Ctrl-Z behind the whole.
void Join(const std::vector<std::string>& parts, std::string target, bool binary) {
  std::vector<std::string> sources;
  for (const std::string& part : parts) {
    for (const FoundEntry& e : FindAll(part, 0))
      sources.push_back(JoinPath(FolderPart(part), e.name));
  }
  if (sources.empty()) {
    Out(kFileNotFound);
    return Out(CopiedLine(0));
  }
  if (target.empty()) {
    target = sources[0];
  } else if (NamesFolder(target)) {
    target = JoinPath(target, NamePart(sources[0]));
  }
  std::string joined;
  for (size_t i = 0; i < sources.size(); ++i) {
    Out(sources[i] + "\r\n");
    if (i > 0 && SameFile(sources[i], target)) {
      // DOS has already made the target anew by now.
      Out("Content of destination lost before copy\r\n");
      continue;
    }
    std::optional<std::string> bytes = ReadWhole(sources[i]);
    if (!bytes) {
      Out(kAccessDenied);
      continue;
    }
    joined += binary ? *bytes : bytes->substr(0, bytes->find(kEndOfText));
  }
  if (!binary) joined.push_back(kEndOfText);
  HandleResult out = CreateFile(target);
  if (!out.ok()) {
    Out(kAccessDenied);
    return Out(CopiedLine(0));
  }
  WriteHandle(uint16_t(out.handle), joined);
  CloseFile(out.handle);
  Out(CopiedLine(1));
}

// The words again as one text, without blanks around "+": the sources
// "A.TXT + B.TXT" are "A.TXT+B.TXT".
std::vector<std::string> JoinedWords(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& w : words) {
    bool touches = !text.empty() && (text.back() == kJoin || w.front() == kJoin);
    if (!text.empty() && !touches) text.push_back(' ');
    text += w;
  }
  return SplitWords(text);
}

std::vector<std::string> SplitAtJoins(const std::string& text) {
  std::vector<std::string> parts;
  size_t at = 0;
  for (size_t plus = text.find(kJoin);; plus = text.find(kJoin, at)) {
    std::string part = text.substr(at, plus == std::string::npos ? std::string::npos : plus - at);
    if (!part.empty()) parts.push_back(part);
    if (plus == std::string::npos) return parts;
    at = plus + 1;
  }
}

}  // namespace

void RunCopy(Shell& shell, std::string_view args) {
  std::vector<std::string> words = SplitWords(args);
  bool binary = false;
  for (const std::string& s : TakeSwitches(words))
    if (s == "B") binary = true;  // /A and /V change nothing here
  words = JoinedWords(words);
  if (words.empty()) return Out(kParameterMissing);
  std::string target = words.size() > 1 ? words[1] : std::string();
  if (words[0].find(kJoin) == std::string::npos) return CopyEach(words[0], target);
  std::vector<std::string> parts = SplitAtJoins(words[0]);
  if (parts.empty()) return Out(kParameterMissing);
  Join(parts, target, binary);
}

}  // namespace pc::command
