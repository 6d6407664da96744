#include "pc/util/drop_file_text.h"

#include <climits>

#include "pc/util/parse_integer.h"

namespace pc {

namespace {

constexpr char kCtrlZ = '\x1A';
constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';
constexpr std::string_view kDoor32Name = "DOOR32.SYS";
constexpr std::string_view kDoorSysName = "DOOR.SYS";
constexpr std::string_view kDorInfoStem = "DORINFO";
constexpr std::string_view kDorInfoExtension = ".DEF";

bool SameCaseBlind(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'a' && a[i] <= 'z' ? char(a[i] - 'a' + 'A') : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

}  // namespace

DropFileName KindOfDropFile(std::string_view path) {
  size_t cut = path.find_last_of("\\/:");
  std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
  if (SameCaseBlind(name, kDoor32Name)) return {DropFileKind::kDoor32, 0};
  if (SameCaseBlind(name, kDoorSysName)) return {DropFileKind::kDoorSys, 0};
  // DORINFO, the node digit, .DEF.
  if (name.size() == kDorInfoStem.size() + 1 + kDorInfoExtension.size() &&
      SameCaseBlind(name.substr(0, kDorInfoStem.size()), kDorInfoStem) &&
      SameCaseBlind(name.substr(kDorInfoStem.size() + 1), kDorInfoExtension)) {
    char digit = name[kDorInfoStem.size()];
    if (digit >= '0' && digit <= '9') return {DropFileKind::kDorInfo, uint8_t(digit - '0')};
  }
  return {};
}

std::vector<std::string_view> DropFileLines(std::string_view text) {
  text = text.substr(0, text.find(kCtrlZ));
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find(kLineFeed);
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == kCarriageReturn) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string_view TrimBlanks(std::string_view line) {
  size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  size_t last = line.find_last_not_of(" \t");
  return line.substr(first, last - first + 1);
}

std::optional<Door32Comm> ParseDoor32Comm(std::string_view line) {
  std::optional<int64_t> value =
      ParseInteger(TrimBlanks(line), int64_t(Door32Comm::kLocal), int64_t(Door32Comm::kTelnet));
  if (!value) return std::nullopt;
  return Door32Comm(*value);
}

std::optional<int> ParseDoor32Handle(std::string_view line) {
  std::optional<int64_t> value = ParseInteger(TrimBlanks(line), 0, INT_MAX);
  if (!value) return std::nullopt;
  return int(*value);
}

}  // namespace pc
