// The drop record's numbers as the status bar shows them and the sysop keys
// change them, found by the field names of the BBS's record layout.
#pragma once
#include <cstdint>
#include <string_view>

#include "doorkit/bbs/bbs_fields.h"

// The offset of a drop-file field; a name the layout lacks does not compile.
consteval uint16_t DropOffset(std::string_view name) {
  for (const BbsField& field : kDropFields) {
    if (field.name == name) return field.offset;
  }
  throw "no such drop-file field";
}

uint8_t DropByte(uint16_t offset);
uint16_t DropWord(uint16_t offset);
int32_t DropDword(uint16_t offset);
void SetDropByte(uint16_t offset, uint8_t value);
void SetDropWord(uint16_t offset, uint16_t value);

// The offset of a field of the BBS configuration record.
consteval uint16_t ConfigOffset(std::string_view name) {
  for (const BbsField& field : kConfigFields) {
    if (field.name == name) return field.offset;
  }
  throw "no such configuration field";
}
