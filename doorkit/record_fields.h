// Length-prefixed texts inside the BBS's records.
#pragma once
#include <cstdint>

#include "console/pstring.h"

// The text stored at an offset of a record: its length byte, then the
// characters, never reaching past the record's end.
PString RecordString(const uint8_t* record, uint16_t recordSize, uint16_t offset);
// Stores a text at an offset, cut to the slot's capacity.
void SetRecordString(uint8_t* record, uint16_t offset, uint8_t capacity, const PString& text);
uint16_t RecordWord(const uint8_t* record, uint16_t offset);

constexpr uint16_t kDisplayDirectoryOffset = 1798;  // configuration: display-file directory
constexpr uint16_t kScreenLengthOffset = 1157;      // drop file: the caller's lines per screen
