#include "shell/program_search.h"

#include <string_view>

#include "shell/comspec.h"
#include "shell/env_table.h"
#include "shell/file_spec.h"

namespace {

constexpr std::string_view kProgramExtensions[] = {".COM", ".EXE"};
constexpr std::string_view kBatchExtension = ".BAT";
constexpr char kPathSeparator = ';';
constexpr int16_t kNotAProgramName = -3;

bool IsBatchExtension(const PString& extension) {
  if (extension.size() != kBatchExtension.size()) return false;
  for (size_t i = 0; i < extension.size(); ++i) {
    char c = extension[i];
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (c != kBatchExtension[i]) return false;
  }
  return true;
}

bool TryExtension(PString& path, std::string_view extension) {
  if (path.size() + extension.size() > kMaxProgramPathChars) return false;
  PString candidate = path;
  candidate += extension;
  if (!PathIsFile(candidate)) return false;
  path = candidate;
  return true;
}

// What a parsed name found: with an extension, the named file itself; without,
// the first of the program extensions.
int16_t FoundKind(PString& fullPath, int16_t flags, const ParsedName& parts) {
  if (flags & kSpecExtension) {
    int16_t kind = IsBatchExtension(parts.extension) ? kBatchFile : kProgramFile;
    return (flags & kSpecFileExists) ? kind : kNoProgram;
  }
  return TryProgramExtensions(fullPath);
}

}  // namespace

int16_t TryProgramExtensions(PString& path) {
  for (std::string_view extension : kProgramExtensions)
    if (TryExtension(path, extension)) return kProgramFile;
  if (TryExtension(path, kBatchExtension)) return kBatchFile;
  return kNoProgram;
}

int16_t FindProgram(PString& name) {
  if (name.empty()) return comspecPath.empty() ? kNoInterpreter : kCommandInterpreter;
  ParsedName parts;
  int16_t flags = ParseFileSpec(name, kSpecFilesOnly, parts);
  if (flags < 0) return flags;
  if ((flags & kSpecWildcard) || !(flags & kSpecName)) return kNotAProgramName;
  int16_t found = FoundKind(name, flags, parts);
  if (found != kNoProgram || (flags & (kSpecDrive | kSpecDirectory))) return found;

  PString path = GetEnvVar("PATH");
  std::string_view entries = path.view();
  while (!entries.empty()) {
    size_t end = entries.find(kPathSeparator);
    std::string_view entry = entries.substr(0, end);
    entries = end == std::string_view::npos ? std::string_view() : entries.substr(end + 1);
    if (entry.empty()) continue;
    PString candidate(entry);
    if (entry.back() != '\\' && entry.back() != '/') candidate += '\\';
    candidate += parts.name.view();
    candidate += parts.extension.view();
    ParsedName entryParts;
    int16_t entryFlags = ParseFileSpec(candidate, kSpecFilesOnly, entryParts);
    if (entryFlags < 0) continue;
    found = FoundKind(candidate, entryFlags, entryParts);
    if (found != kNoProgram) {
      name = candidate;
      return found;
    }
  }
  return kNoProgram;
}
