#include "console/file_exists.h"

#include <string>

#include "pc/core/interrupts.h"
#include "pc/core/memory.h"
#include "pc/core/regs.h"
#include "pc/runtime/text_file.h"
#include "pc/runtime/transfer_area.h"

namespace {

constexpr uint16_t kDosGetAttributes = 0x4300;
constexpr uint16_t kAttrVolumeLabel = 0x08;
constexpr uint16_t kAttrDirectory = 0x10;

}  // namespace

bool FileExists(const PString& name) {
  pc::TransferArea transfer;
  uint16_t area = transfer.segment();
  if (area == 0) return false;
  std::string asciiz(name.view().substr(0, pc::kMaxFileNameChars));
  asciiz.push_back('\0');
  pc::CopyToMemory(area, 0, asciiz.data(), static_cast<uint32_t>(asciiz.size()));
  pc::Regs regs;
  regs.ax = kDosGetAttributes;
  regs.ds = area;
  regs.dx = 0;
  // Stays set when nothing answers the call.
  regs.set_carry(true);
  pc::MsDos(regs);
  return !regs.carry() && (regs.cx & (kAttrDirectory | kAttrVolumeLabel)) == 0;
}
