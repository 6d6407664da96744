// The text drop files that today's BBSes leave for a door: DOOR32.SYS,
// DOOR.SYS and DORINFOn.DEF. What the program's edge and the door both read
// of them lives here, so that the two never disagree: which kind a file is
// by its name, how its text divides into lines, and DOOR32.SYS's first two
// lines, which say how the caller is connected.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace pc {

// The DOS environment variable through which the edge hands the door the
// DOS name of the drop file it was given ("Y:\DOOR32.SYS").
constexpr std::string_view kDropFileVariable = "DROPFILE";

enum class DropFileKind : uint8_t { kUnknown, kDoor32, kDoorSys, kDorInfo };

struct DropFileName {
  DropFileKind kind = DropFileKind::kUnknown;
  uint8_t node = 0;  // DORINFOn.DEF: n
};

// By the file's name (the part after the last "\", "/" or ":"), without
// regard to case: DOOR32.SYS, DOOR.SYS, or DORINFO with one digit and .DEF.
DropFileName KindOfDropFile(std::string_view path);

// The lines of a drop file's text: each ends in CR LF or LF, the last one
// may end without; a Ctrl-Z ends the text where it stands, as DOS text files
// end. Empty text has no lines.
std::vector<std::string_view> DropFileLines(std::string_view text);

// A line without the blanks (spaces and tabs) at either end.
std::string_view TrimBlanks(std::string_view line);

// DOOR32.SYS line 1: how the caller is connected.
enum class Door32Comm : uint8_t { kLocal = 0, kSerial = 1, kTelnet = 2 };
constexpr int kDoor32CommLine = 1;
constexpr int kDoor32HandleLine = 2;
constexpr int kDoor32LineCount = 11;

// Line 1 as a comm type; nothing unless it is 0, 1 or 2.
std::optional<Door32Comm> ParseDoor32Comm(std::string_view line);
// Line 2, the descriptor of the caller's line (serial or socket); nothing
// unless it is a whole number from 0 up.
std::optional<int> ParseDoor32Handle(std::string_view line);

}  // namespace pc
