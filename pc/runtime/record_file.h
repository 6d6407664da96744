// Record files: fixed-size records read and written whole, and blocks of
// them. Reset and Rewrite open with fileMode (see file_mode.h), so the open
// takes the sharing mode the program set. Positions and sizes count records.
// Failures are I/O errors (see io_result.h).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/runtime/dos_file_calls.h"
#include "pc/runtime/text_file.h"

namespace pc {

constexpr uint32_t kDefaultRecordBytes = 128;

enum class RecordState : uint8_t { kUnassigned = 0, kClosed = 1, kOpen = 4 };

struct RecordFile {
  uint16_t handle = kNoHandle;
  RecordState state = RecordState::kUnassigned;
  uint32_t recordSize = kDefaultRecordBytes;
  // Bytes the last read or write moved, whole records or not: a file shorter
  // than its record shows here how much of the record came.
  uint32_t lastTransferBytes = 0;
  std::array<uint8_t, kFileUserDataBytes> userData{};
  std::string name;  // at most 79 characters
};

void Assign(RecordFile& file, std::string_view name);
// Opens the existing file with fileMode. A record size of 0 is error 12.
void Reset(RecordFile& file, uint32_t recordSize = kDefaultRecordBytes);
// Creates the file (an existing one is emptied), open for reading and
// writing with fileMode's sharing.
void Rewrite(RecordFile& file, uint32_t recordSize = kDefaultRecordBytes);
void Close(RecordFile& file);

// One record at the file position. Fewer bytes than a record is error 100
// (the bytes that came are in `record`, and in lastTransferBytes); the
// count of bytes read is returned.
uint32_t ReadRecord(RecordFile& file, void* record);
// A record that does not all go to disk is error 101.
void WriteRecord(RecordFile& file, const void* record);

// Up to `count` records. With `done`, it gets the whole records moved and
// a short transfer is no error; without, a short read is error 100 and a
// short write 101. lastTransferBytes holds the bytes moved.
void BlockRead(RecordFile& file, void* buffer, uint32_t count, uint32_t* done = nullptr);
void BlockWrite(RecordFile& file, const void* buffer, uint32_t count, uint32_t* done = nullptr);

void Seek(RecordFile& file, uint32_t record);
uint32_t FilePos(RecordFile& file);
// Whole records in the file.
uint32_t FileSize(RecordFile& file);
bool Eof(RecordFile& file);
// Cuts the file at the current position.
void Truncate(RecordFile& file);

// By the record's name; the file should be closed.
void Erase(RecordFile& file);
void Rename(RecordFile& file, std::string_view newName);

}  // namespace pc
