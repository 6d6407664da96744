#include "doorkit/bbs/record_fields.h"

#include <algorithm>
#include <string_view>

#include "doorkit/session.h"

namespace {

constexpr uint8_t kBitsPerByte = 8;

// The slot of the field at an offset of the record kind of that size.
uint8_t SlotLength(uint16_t recordSize, uint16_t offset) {
  for (const BbsRecordKind& kind : kBbsRecordKinds) {
    if (kind.recordSize != recordSize) continue;
    for (const BbsField& f : kind.fields) {
      if (f.offset == offset && f.type == BbsFieldType::kString) return f.maxLength;
    }
  }
  return static_cast<uint8_t>(kPStringCapacity);
}

bool Fits(uint16_t recordSize, uint16_t offset, int bytes) {
  return uint32_t(offset) + uint32_t(bytes) <= recordSize;
}

// Little-endian bytes at an offset; 0 when they do not all lie in the record.
uint32_t LittleEndian(const uint8_t* record, uint16_t recordSize, uint16_t offset, int bytes) {
  if (!Fits(recordSize, offset, bytes)) return 0;
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << kBitsPerByte) | record[offset + i];
  return value;
}

// Stores a value little-endian; nothing when its bytes would not all lie in
// the record.
void PutLittleEndian(uint8_t* record, uint16_t recordSize, uint16_t offset, int bytes,
                     uint32_t value) {
  if (!Fits(recordSize, offset, bytes)) return;
  for (int i = 0; i < bytes; ++i) record[offset + i] = uint8_t(value >> (i * kBitsPerByte));
}

}  // namespace

PString RecordSlotString(const uint8_t* record, uint16_t recordSize, uint16_t offset,
                         uint8_t maxLength) {
  if (offset >= recordSize) return PString();
  size_t length = std::min<size_t>({record[offset], maxLength, recordSize - offset - 1u});
  return PString(std::string_view(reinterpret_cast<const char*>(record + offset + 1), length));
}

PString RecordString(const uint8_t* record, uint16_t recordSize, uint16_t offset) {
  return RecordSlotString(record, recordSize, offset, SlotLength(recordSize, offset));
}

uint8_t RecordByte(const uint8_t* record, uint16_t recordSize, uint16_t offset) {
  return static_cast<uint8_t>(LittleEndian(record, recordSize, offset, 1));
}

uint16_t RecordWord(const uint8_t* record, uint16_t recordSize, uint16_t offset) {
  return static_cast<uint16_t>(LittleEndian(record, recordSize, offset, 2));
}

int16_t RecordSignedWord(const uint8_t* record, uint16_t recordSize, uint16_t offset) {
  return static_cast<int16_t>(RecordWord(record, recordSize, offset));
}

int32_t RecordDword(const uint8_t* record, uint16_t recordSize, uint16_t offset) {
  return static_cast<int32_t>(LittleEndian(record, recordSize, offset, 4));
}

void SetRecordString(uint8_t* record, uint16_t recordSize, uint16_t offset, uint8_t capacity,
                     const PString& text) {
  if (offset >= recordSize) return;
  size_t room = std::min<size_t>(capacity, recordSize - offset - 1u);
  std::string_view chars = text.view().substr(0, room);
  record[offset] = static_cast<uint8_t>(chars.size());
  std::copy(chars.begin(), chars.end(), record + offset + 1);
}

void SetRecordByte(uint8_t* record, uint16_t recordSize, uint16_t offset, uint8_t value) {
  PutLittleEndian(record, recordSize, offset, 1, value);
}

void SetRecordWord(uint8_t* record, uint16_t recordSize, uint16_t offset, uint16_t value) {
  PutLittleEndian(record, recordSize, offset, 2, value);
}

void SetRecordDword(uint8_t* record, uint16_t recordSize, uint16_t offset, int32_t value) {
  PutLittleEndian(record, recordSize, offset, 4, static_cast<uint32_t>(value));
}

PString ComputerTypeName(uint16_t index) {
  uint32_t offset = kComputerTypeTable + uint32_t(index) * kComputerTypeEntrySize;
  if (offset + kComputerTypeEntrySize > kConfigRecordSize) return PString();
  return RecordSlotString(DoorSession.configRecord, kConfigRecordSize, uint16_t(offset),
                          kComputerTypeMaxLength);
}
