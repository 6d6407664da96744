// PROMPT's codes: each "$" and the character after it stand for a text.
#include <cctype>
#include <cstdio>

#include "pc/command/dos_calls.h"
#include "pc/command/shell.h"

namespace pc::command {

namespace {

constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr size_t kDaysInWeek = 7;

std::string CurrentPath() {
  uint8_t drive = CurrentDrive();
  std::optional<std::string> folder = CurrentDirectory(uint8_t(drive + 1));
  if (!folder) return std::string(1, char('A' + drive)) + ":";
  return std::string(1, char('A' + drive)) + ":\\" + *folder;
}

}  // namespace

std::string DateText() {
  Date d = GetDate();
  char text[32];
  std::snprintf(text, sizeof text, "%s %02u-%02u-%04u", kWeekdays[d.weekday % kDaysInWeek],
                unsigned(d.month), unsigned(d.day), unsigned(d.year));
  return text;
}

std::string TimeText() {
  Time t = GetTime();
  char text[32];
  std::snprintf(text, sizeof text, "%2u:%02u:%02u.%02u", unsigned(t.hour), unsigned(t.minute),
                unsigned(t.second), unsigned(t.hundredths));
  return text;
}

std::string VersionText() {
  auto [major, minor] = DosVersion();
  char text[48];
  std::snprintf(text, sizeof text, "VPC DOS Version %u.%02u", unsigned(major), unsigned(minor));
  return text;
}

std::string ExpandPrompt(std::string_view codes) {
  std::string out;
  for (size_t i = 0; i < codes.size(); ++i) {
    if (codes[i] != '$') {
      out.push_back(codes[i]);
      continue;
    }
    if (i + 1 == codes.size()) break;  // a "$" at the end stands for nothing
    switch (std::toupper(static_cast<unsigned char>(codes[++i]))) {
      case 'P':
        out += CurrentPath();
        break;  // drive and directory
      case 'N':
        out.push_back(char('A' + CurrentDrive()));
        break;  // drive
      case 'G':
        out.push_back('>');
        break;
      case 'L':
        out.push_back('<');
        break;
      case 'B':
        out.push_back('|');
        break;
      case 'Q':
        out.push_back('=');
        break;
      case '$':
        out.push_back('$');
        break;
      case '_':
        out += "\r\n";
        break;  // a new line
      case 'D':
        out += DateText();
        break;
      case 'T':
        out += TimeText();
        break;
      case 'V':
        out += VersionText();
        break;
      case 'E':
        out.push_back('\x1B');
        break;  // escape, for ANSI codes
      case 'H':
        out += "\b \b";
        break;  // takes back a character
      default:
        break;  // other codes show nothing
    }
  }
  return out;
}

}  // namespace pc::command
