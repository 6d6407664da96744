#include "doorkit/record_fields.h"

#include <algorithm>
#include <string_view>

PString RecordString(const uint8_t* record, uint16_t recordSize, uint16_t offset) {
  if (offset >= recordSize) return PString();
  size_t length = std::min<size_t>(record[offset], recordSize - offset - 1u);
  return PString(std::string_view(reinterpret_cast<const char*>(record + offset + 1), length));
}

void SetRecordString(uint8_t* record, uint16_t offset, uint8_t capacity, const PString& text) {
  std::string_view chars = text.view().substr(0, capacity);
  record[offset] = static_cast<uint8_t>(chars.size());
  std::copy(chars.begin(), chars.end(), record + offset + 1);
}

uint16_t RecordWord(const uint8_t* record, uint16_t offset) {
  return static_cast<uint16_t>(record[offset] | (record[offset + 1] << 8));
}
