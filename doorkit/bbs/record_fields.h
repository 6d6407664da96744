// Field access to the BBS's records, by the offsets of bbs_fields.h. Every
// read and write of a record field goes through these, and none reaches past
// its record: a string reads at most to the next field the kit uses, however
// large its length byte, and a number whose bytes would lie past the record
// reads as 0 and is not written.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "base/pstring.h"
#include "doorkit/bbs/bbs_fields.h"

// A named field; a name the table lacks does not compile.
consteval BbsField BbsFieldNamed(std::span<const BbsField> fields, std::string_view name) {
  for (const BbsField& f : fields) {
    if (f.name == name) return f;
  }
  throw "no such field";
}
consteval uint16_t BbsFieldOffset(std::span<const BbsField> fields, std::string_view name) {
  return BbsFieldNamed(fields, name).offset;
}
consteval uint16_t DropOffset(std::string_view name) { return BbsFieldOffset(kDropFields, name); }
consteval uint16_t ConfigOffset(std::string_view name) {
  return BbsFieldOffset(kConfigFields, name);
}

// The text stored at an offset: its length byte, then the characters, at
// most maxLength of them and never past the record's end.
PString RecordSlotString(const uint8_t* record, uint16_t recordSize, uint16_t offset,
                         uint8_t maxLength);
// The same with the slot of the field tabled at that offset of the record of
// that size; an offset the table lacks reaches to the record's end.
PString RecordString(const uint8_t* record, uint16_t recordSize, uint16_t offset);

uint8_t RecordByte(const uint8_t* record, uint16_t recordSize, uint16_t offset);
uint16_t RecordWord(const uint8_t* record, uint16_t recordSize, uint16_t offset);
int16_t RecordSignedWord(const uint8_t* record, uint16_t recordSize, uint16_t offset);
int32_t RecordDword(const uint8_t* record, uint16_t recordSize, uint16_t offset);

// Stores a text at an offset, cut to the slot's capacity and to the room
// the record has left after the length byte.
void SetRecordString(uint8_t* record, uint16_t recordSize, uint16_t offset, uint8_t capacity,
                     const PString& text);
void SetRecordByte(uint8_t* record, uint16_t recordSize, uint16_t offset, uint8_t value);
void SetRecordWord(uint8_t* record, uint16_t recordSize, uint16_t offset, uint16_t value);
void SetRecordDword(uint8_t* record, uint16_t recordSize, uint16_t offset, int32_t value);

// Entry `index` of the configuration's computer-type names; empty when the
// entry would lie beyond the record.
PString ComputerTypeName(uint16_t index);

constexpr uint16_t kDisplayDirectoryOffset = ConfigOffset("displaydir");
constexpr uint16_t kScreenLengthOffset = DropOffset("screenlength");
// Drop-file fields the start-up and the exit read and write.
constexpr uint16_t kDropTimeLeft = DropOffset("timeleft");
constexpr uint16_t kDropAnsi = DropOffset("ansi");
constexpr uint16_t kDropLocal = DropOffset("local");
