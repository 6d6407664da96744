#include "pc/dos/dos_path.h"

namespace pc {

namespace {

constexpr char kDriveMark = ':';

}  // namespace

bool HasWildcard(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

char DosUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

bool EqualsCaseBlind(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (DosUpper(a[i]) != DosUpper(b[i])) return false;
  }
  return true;
}

DosPathParts ParseDosPath(std::string_view name, uint8_t currentDrive,
                          const std::array<std::vector<std::string>, kDriveCount>& currentDirs) {
  DosPathParts parts;
  parts.drive = currentDrive;
  if (name.size() >= 2 && name[1] == kDriveMark) {
    char letter = DosUpper(name[0]);
    if (letter < 'A' || letter > 'Z') {
      parts.error = kErrInvalidDrive;
      return parts;
    }
    parts.drive = uint8_t(letter - 'A');
    name.remove_prefix(2);
  }
  if (parts.drive >= kDriveCount) {
    parts.error = kErrInvalidDrive;
    return parts;
  }
  if (name.empty() || !IsPathSeparator(name.front())) parts.components = currentDirs[parts.drive];

  size_t pos = 0;
  while (pos <= name.size()) {
    size_t end = pos;
    while (end < name.size() && !IsPathSeparator(name[end])) ++end;
    std::string_view piece = name.substr(pos, end - pos);
    bool last = end >= name.size();
    parts.endsInName = false;
    if (piece.empty() || piece == ".") {
      // "A\\B" and "A\.\B" name A\B.
    } else if (piece == "..") {
      if (!parts.components.empty()) parts.components.pop_back();
    } else {
      bool onlyDots = piece.find_first_not_of('.') == std::string_view::npos;
      if (onlyDots || piece.find(kDriveMark) != std::string_view::npos) {
        parts.error = kErrPathNotFound;
        return parts;
      }
      if (HasWildcard(piece) && !last) {
        parts.error = kErrPathNotFound;
        return parts;
      }
      std::string component(piece);
      while (component.back() == '.') component.pop_back();
      parts.components.push_back(component);
      parts.endsInName = true;
      parts.lastHasWildcard = HasWildcard(component);
    }
    pos = end + 1;
  }
  if (!parts.endsInName) parts.lastHasWildcard = false;
  return parts;
}

}  // namespace pc
