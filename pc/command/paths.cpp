#include "pc/command/paths.h"

#include <cctype>
#include <vector>

#include "pc/command/dos_calls.h"
#include "pc/command/text.h"

namespace pc::command {

std::string FolderPart(std::string_view path) {
  size_t cut = path.find_last_of("\\:");
  return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut + 1));
}

std::string NamePart(std::string_view path) {
  return std::string(path.substr(FolderPart(path).size()));
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string joined(folder);
  if (!joined.empty() && joined.back() != '\\' && joined.back() != ':') joined += '\\';
  return joined + std::string(name);
}

bool HasWildcards(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

uint8_t DriveOf(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
    return uint8_t(std::toupper(static_cast<unsigned char>(path[0])) - 'A' + 1);
  }
  return 0;
}

std::string FullFolderName(std::string_view folder) {
  uint8_t drive = DriveOf(folder);
  if (drive) folder.remove_prefix(2);
  uint8_t number = drive ? drive : uint8_t(CurrentDrive() + 1);
  std::vector<std::string> parts;
  auto addParts = [&](std::string_view text) {
    size_t start = 0;
    while (start <= text.size()) {
      size_t end = text.find('\\', start);
      if (end == std::string_view::npos) end = text.size();
      std::string part = Upper(text.substr(start, end - start));
      if (part == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      start = end + 1;
    }
  };
  if (folder.empty() || folder[0] != '\\') addParts(CurrentDirectory(number).value_or(""));
  addParts(folder);
  std::string full = std::string(1, char('A' + number - 1)) + ":\\";
  for (size_t i = 0; i < parts.size(); ++i) full += (i ? "\\" : "") + parts[i];
  return full;
}

namespace {

std::string ApplyPart(std::string_view source, std::string_view pattern) {
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '*') {
      if (i < source.size()) out += source.substr(i);
      return out;
    }
    if (pattern[i] == '?') {
      if (i < source.size()) out.push_back(source[i]);
    } else {
      out.push_back(pattern[i]);
    }
  }
  return out;
}

std::pair<std::string_view, std::string_view> SplitExtension(std::string_view name) {
  size_t dot = name.find('.');
  if (dot == std::string_view::npos) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

}  // namespace

std::string ApplyNamePattern(std::string_view source, std::string_view pattern) {
  auto [sourceBase, sourceExt] = SplitExtension(source);
  auto [patternBase, patternExt] = SplitExtension(pattern);
  std::string name = ApplyPart(sourceBase, patternBase);
  bool hasExt = pattern.find('.') != std::string_view::npos;
  std::string ext = hasExt ? ApplyPart(sourceExt, patternExt) : std::string();
  return ext.empty() ? name : name + "." + ext;
}

}  // namespace pc::command
