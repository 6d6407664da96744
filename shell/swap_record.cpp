#include "shell/swap_record.h"

#include "shell/resident_layout.h"

using namespace resident;

void StoreSwapRecord(uint16_t segment, uint16_t offset, const SwapRecord& r) {
  for (uint16_t i = 0; i < kRecordBytes; ++i) pc::PokeByte(segment, uint16_t(offset + i), 0);
  pc::PokeFarPtr(segment, uint16_t(offset + kRecordXmsEntry), r.xmsEntry);
  pc::PokeWord(segment, uint16_t(offset + kRecordFirstExtra), r.firstExtraMcb);
  pc::PokeWord(segment, uint16_t(offset + kRecordOwnMcb), r.ownMcb);
  pc::PokeWord(segment, uint16_t(offset + kRecordEnvironmentMcb), r.environmentMcb);
  pc::PokeWord(segment, uint16_t(offset + kRecordKeptEnvironmentMcb), r.keptEnvironmentMcb);
  pc::PokeWord(segment, uint16_t(offset + kRecordPageFrame), r.pageFrame);
  pc::PokeWord(segment, uint16_t(offset + kRecordHandle), r.handle);
  pc::PokeWord(segment, uint16_t(offset + kRecordExtraCount), r.extraCount);
  pc::PokeByte(segment, uint16_t(offset + kRecordMethod), uint8_t(r.method));
  pc::CopyToMemory(segment, uint16_t(offset + kRecordSwapPath), r.swapPath.data(),
                   uint32_t(r.swapPath.size()));
}

SwapRecord LoadSwapRecord(uint16_t segment, uint16_t offset) {
  SwapRecord r;
  r.xmsEntry = pc::PeekFarPtr(segment, uint16_t(offset + kRecordXmsEntry));
  r.firstExtraMcb = pc::PeekWord(segment, uint16_t(offset + kRecordFirstExtra));
  r.ownMcb = pc::PeekWord(segment, uint16_t(offset + kRecordOwnMcb));
  r.environmentMcb = pc::PeekWord(segment, uint16_t(offset + kRecordEnvironmentMcb));
  r.keptEnvironmentMcb = pc::PeekWord(segment, uint16_t(offset + kRecordKeptEnvironmentMcb));
  r.pageFrame = pc::PeekWord(segment, uint16_t(offset + kRecordPageFrame));
  r.handle = pc::PeekWord(segment, uint16_t(offset + kRecordHandle));
  r.extraCount = pc::PeekWord(segment, uint16_t(offset + kRecordExtraCount));
  r.method = int8_t(pc::PeekByte(segment, uint16_t(offset + kRecordMethod)));
  for (uint16_t i = 0; i + 1 < kRecordSwapPathBytes; ++i) {
    char c = char(pc::PeekByte(segment, uint16_t(offset + kRecordSwapPath + i)));
    if (c == 0) break;
    r.swapPath.push_back(c);
  }
  return r;
}

void StoreDescriptor(uint16_t segment, uint16_t offset, const BlockDescriptor& d) {
  for (uint16_t i = 0; i < kDescriptorBytes; ++i) pc::PokeByte(segment, uint16_t(offset + i), 0);
  pc::PokeWord(segment, uint16_t(offset + kDescMcb), d.mcb);
  pc::PokeWord(segment, uint16_t(offset + kDescSize), d.size);
  pc::PokeWord(segment, uint16_t(offset + kDescOffset), d.offset);
  pc::PokeWord(segment, uint16_t(offset + kDescParagraphs), d.paragraphs);
  pc::PokeWord(segment, uint16_t(offset + kDescFollowing), d.following);
}

BlockDescriptor LoadDescriptor(uint16_t segment, uint16_t offset) {
  BlockDescriptor d;
  d.mcb = pc::PeekWord(segment, uint16_t(offset + kDescMcb));
  d.size = pc::PeekWord(segment, uint16_t(offset + kDescSize));
  d.offset = pc::PeekWord(segment, uint16_t(offset + kDescOffset));
  d.paragraphs = pc::PeekWord(segment, uint16_t(offset + kDescParagraphs));
  d.following = pc::PeekWord(segment, uint16_t(offset + kDescFollowing));
  return d;
}
