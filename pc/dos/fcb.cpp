#include "pc/dos/fcb.h"

#include <string>

#include "pc/core/memory.h"
#include "pc/dos/dos_path.h"
#include "pc/dos/dos_state.h"
#include "pc/dos/guest_strings.h"
#include "pc/dos/services.h"

namespace pc {

namespace {

constexpr size_t kNameChars = 8;
constexpr size_t kExtensionChars = 3;
constexpr uint16_t kFcbDrive = 0;
constexpr uint16_t kFcbName = 1;
constexpr uint16_t kFcbExtension = 9;
constexpr uint8_t kFirstPrintable = 0x21;
constexpr size_t kMaxParsedChars = 128;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsSeparator(char c) { return std::string_view(":.;,=+").find(c) != std::string_view::npos; }
bool IsTerminator(char c) {
  return uint8_t(c) < kFirstPrintable ||
         std::string_view(".\"/\\[]|<>+=;,:").find(c) != std::string_view::npos;
}

// Fills one field; returns whether a wildcard went in.
bool ParseField(std::string_view text, size_t* pos, size_t width, std::string* field) {
  bool wild = false;
  field->clear();
  while (*pos < text.size() && !IsTerminator(text[*pos])) {
    char c = text[(*pos)++];
    if (field->size() >= width) continue;  // extra characters are dropped
    if (c == '*') {
      field->append(width - field->size(), '?');
      wild = true;
      continue;
    }
    if (c == '?') wild = true;
    field->push_back(DosUpper(c));
  }
  return wild;
}

}  // namespace

uint8_t ParseNameIntoFcb(std::string_view text, uint8_t flags, uint16_t segment, uint16_t offset,
                         size_t* used) {
  size_t pos = 0;
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  if ((flags & kFcbSkipLeadingSeparators) && pos < text.size() && IsSeparator(text[pos])) {
    ++pos;
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
  }
  uint8_t result = kFcbNoWildcards;
  if (pos + 1 < text.size() && text[pos + 1] == ':' && DosUpper(text[pos]) >= 'A' &&
      DosUpper(text[pos]) <= 'Z') {
    uint8_t drive = uint8_t(DosUpper(text[pos]) - 'A');
    if (!DriveOf(drive)) result = kFcbInvalidDrive;
    PokeByte(segment, uint16_t(offset + kFcbDrive), uint8_t(drive + 1));
    pos += 2;
  } else if (!(flags & kFcbKeepDrive)) {
    PokeByte(segment, uint16_t(offset + kFcbDrive), 0);
  }

  std::string name, extension;
  bool wild = ParseField(text, &pos, kNameChars, &name);
  bool hasExtension = pos < text.size() && text[pos] == '.';
  if (hasExtension) {
    ++pos;
    wild = ParseField(text, &pos, kExtensionChars, &extension) || wild;
  }
  if (!name.empty() || !(flags & kFcbKeepName)) {
    name.resize(kNameChars, ' ');
    CopyToMemory(segment, uint16_t(offset + kFcbName), name.data(), kNameChars);
  }
  if (hasExtension || !(flags & kFcbKeepExtension)) {
    extension.resize(kExtensionChars, ' ');
    CopyToMemory(segment, uint16_t(offset + kFcbExtension), extension.data(), kExtensionChars);
  }
  if (wild && result != kFcbInvalidDrive) result = kFcbWildcards;
  *used = pos;
  return result;
}

void DosParseFcbName(Regs& regs) {
  std::string text;
  for (size_t i = 0; i < kMaxParsedChars; ++i) {
    uint8_t c = PeekByte(regs.ds, uint16_t(regs.si + i));
    text.push_back(char(c));
    if (c == 0) break;
  }
  size_t used = 0;
  regs.set_al(ParseNameIntoFcb(text, regs.al(), regs.es, regs.di, &used));
  regs.si = uint16_t(regs.si + used);
}

}  // namespace pc
