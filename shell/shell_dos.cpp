#include "shell/shell_dos.h"

#include <string>

#include "pc/core/interrupts.h"
#include "pc/core/memory.h"
#include "pc/core/regs.h"
#include "pc/runtime/transfer_area.h"

namespace {

constexpr uint8_t kDosCurrentDrive = 0x19;
constexpr uint8_t kDosSetDta = 0x1A;
constexpr uint8_t kDosGetDta = 0x2F;
constexpr uint8_t kDosChangeDirectory = 0x3B;
constexpr uint16_t kDosGetAttributes = 0x4300;
constexpr uint8_t kDosCurrentDirectory = 0x47;
constexpr uint8_t kDosFindFirst = 0x4E;
constexpr uint8_t kSearchAttributes = kAttrHidden | kAttrSystem | kAttrDirectory;

// Where things lie in the transfer area: a name, an answer, a find's DTA.
constexpr uint16_t kNameOffset = 0x000;
constexpr uint16_t kAnswerOffset = 0x100;
constexpr uint16_t kDtaOffset = 0x200;
constexpr uint16_t kDtaAttributes = 0x15;
constexpr uint16_t kDtaName = 0x1E;
constexpr uint16_t kMaxAsciizChars = 0xFF;

void PutAsciiz(uint16_t segment, uint16_t offset, std::string_view text) {
  std::string z(text.substr(0, kMaxAsciizChars));
  z.push_back('\0');
  pc::CopyToMemory(segment, offset, z.data(), uint32_t(z.size()));
}

PString GetAsciiz(uint16_t segment, uint16_t offset) {
  PString text;
  for (uint16_t i = 0; i < kMaxAsciizChars; ++i) {
    char c = char(pc::PeekByte(segment, uint16_t(offset + i)));
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

// Issues the call with carry set, so that a call nothing answers fails.
pc::Regs Call(pc::Regs r) {
  r.set_carry(true);
  pc::MsDos(r);
  return r;
}

}  // namespace

uint8_t ShellCurrentDrive() {
  pc::Regs r;
  r.set_ah(kDosCurrentDrive);
  pc::MsDos(r);
  return r.al();
}

bool ShellCurrentDirectory(uint8_t drive, PString& directory) {
  pc::TransferArea area;
  if (area.segment() == 0) return false;
  pc::Regs r;
  r.set_ah(kDosCurrentDirectory);
  r.set_dl(uint8_t(drive + 1));
  r.ds = area.segment();
  r.si = kAnswerOffset;
  r = Call(r);
  if (r.carry()) return false;
  directory = GetAsciiz(area.segment(), kAnswerOffset);
  return true;
}

bool ShellChangeDirectory(std::string_view path) {
  pc::TransferArea area;
  if (area.segment() == 0) return false;
  PutAsciiz(area.segment(), kNameOffset, path);
  pc::Regs r;
  r.set_ah(kDosChangeDirectory);
  r.ds = area.segment();
  r.dx = kNameOffset;
  return !Call(r).carry();
}

bool ShellGetAttributes(std::string_view path, uint8_t& attributes) {
  pc::TransferArea area;
  if (area.segment() == 0) return false;
  PutAsciiz(area.segment(), kNameOffset, path);
  pc::Regs r;
  r.ax = kDosGetAttributes;
  r.ds = area.segment();
  r.dx = kNameOffset;
  r = Call(r);
  if (r.carry()) return false;
  attributes = uint8_t(r.cx);
  return true;
}

bool ShellFindFirst(std::string_view pattern, FoundEntry& found) {
  pc::TransferArea area;
  if (area.segment() == 0) return false;
  pc::Regs r;
  r.set_ah(kDosGetDta);
  pc::MsDos(r);
  uint16_t savedSegment = r.es;
  uint16_t savedOffset = r.bx;

  r = pc::Regs();
  r.set_ah(kDosSetDta);
  r.ds = area.segment();
  r.dx = kDtaOffset;
  pc::MsDos(r);

  PutAsciiz(area.segment(), kNameOffset, pattern);
  r = pc::Regs();
  r.set_ah(kDosFindFirst);
  r.cx = kSearchAttributes;
  r.ds = area.segment();
  r.dx = kNameOffset;
  bool ok = !Call(r).carry();
  if (ok) {
    found.attributes = pc::PeekByte(area.segment(), uint16_t(kDtaOffset + kDtaAttributes));
    found.name = GetAsciiz(area.segment(), uint16_t(kDtaOffset + kDtaName));
  }

  r = pc::Regs();
  r.set_ah(kDosSetDta);
  r.ds = savedSegment;
  r.dx = savedOffset;
  pc::MsDos(r);
  return ok;
}
