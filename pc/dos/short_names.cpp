#include "pc/dos/short_names.h"

#include "pc/dos/dos_path.h"

namespace pc {

namespace {

constexpr uint8_t kFirstNameChar = 0x21;
constexpr uint8_t kLastAsciiChar = 0x7E;
constexpr std::string_view kForbidden = "\"*+,./:;<=>?[\\]|";

bool ValidChar(char c) {
  uint8_t u = uint8_t(c);
  return u >= kFirstNameChar && u <= kLastAsciiChar && kForbidden.find(c) == std::string_view::npos;
}

bool ValidField(std::string_view field, size_t maxChars) {
  if (field.size() > maxChars) return false;
  for (char c : field) {
    if (!ValidChar(c)) return false;
  }
  return true;
}

std::string Field(std::string_view text, size_t width, bool expandStar) {
  std::string out;
  for (char c : text) {
    if (out.size() >= width) break;
    if (expandStar && c == '*') {
      out.append(width - out.size(), '?');
      break;
    }
    out.push_back(DosUpper(c));
  }
  out.resize(width, ' ');
  return out;
}

std::string FcbForm(std::string_view text, bool pattern) {
  size_t dot = text.find('.');
  std::string_view name = text.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  return Field(name, kShortNameChars, pattern) + Field(ext, kShortExtensionChars, pattern);
}

}  // namespace

std::optional<std::string> ShortNameOf(std::string_view hostName) {
  size_t dot = hostName.find('.');
  std::string_view name = hostName.substr(0, dot);
  std::string_view ext;
  if (dot != std::string_view::npos) {
    ext = hostName.substr(dot + 1);
    if (ext.empty()) return std::nullopt;
  }
  if (name.empty() || !ValidField(name, kShortNameChars) ||
      !ValidField(ext, kShortExtensionChars)) {
    return std::nullopt;
  }
  std::string shown;
  for (char c : hostName) shown.push_back(DosUpper(c));
  return shown;
}

std::string FcbFormOfName(std::string_view shortName) { return FcbForm(shortName, false); }

std::string FcbFormOfPattern(std::string_view pattern) {
  // The folder entries "." and ".." keep their dots in the name field.
  if (pattern == "." || pattern == "..") return Field(pattern, kShortNameChars, false) + "   ";
  return FcbForm(pattern, true);
}

bool MatchesFcbPattern(std::string_view pattern, std::string_view name) {
  if (pattern.size() != kFcbNameForm || name.size() != kFcbNameForm) return false;
  for (size_t i = 0; i < kFcbNameForm; ++i) {
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  }
  return true;
}

}  // namespace pc
