// Reading and writing records and blocks of them.
#include <cstdint>

#include "pc/runtime/error_numbers.h"
#include "pc/runtime/io_result.h"
#include "pc/runtime/record_checks.h"

namespace pc {

namespace {

// Bytes of `count` records, cut to whole records that a 32-bit count holds.
uint32_t BytesOf(const RecordFile& file, uint32_t count) {
  constexpr uint64_t kLargestTransfer = UINT32_MAX;
  uint64_t bytes = uint64_t(count) * file.recordSize;
  if (bytes > kLargestTransfer) bytes = kLargestTransfer / file.recordSize * file.recordSize;
  return uint32_t(bytes);
}

// Moves `count` records; with `done` a short transfer is no error.
void ReadRecords(RecordFile& file, void* buffer, uint32_t count, uint32_t* done) {
  file.lastTransferBytes = 0;
  uint32_t wanted = BytesOf(file, count);
  int error = DosReadFile(file.handle, buffer, wanted, &file.lastTransferBytes);
  if (done != nullptr) *done = file.lastTransferBytes / file.recordSize;
  if (error == 0 && done == nullptr && file.lastTransferBytes < wanted) error = kErrorDiskRead;
  SetIoError(error);
}

void WriteRecords(RecordFile& file, const void* buffer, uint32_t count, uint32_t* done) {
  file.lastTransferBytes = 0;
  uint32_t wanted = BytesOf(file, count);
  // DOS cuts the file at a write of nothing; writing no records leaves it.
  if (wanted == 0) {
    if (done != nullptr) *done = 0;
    return;
  }
  int error = DosWriteFile(file.handle, buffer, wanted, &file.lastTransferBytes);
  if (done != nullptr) *done = file.lastTransferBytes / file.recordSize;
  if (error == 0 && done == nullptr && file.lastTransferBytes < wanted) error = kErrorDiskWrite;
  SetIoError(error);
}

}  // namespace

uint32_t ReadRecord(RecordFile& file, void* record) {
  if (CanUse(file)) ReadRecords(file, record, 1, nullptr);
  EndIo(__builtin_return_address(0));
  return file.lastTransferBytes;
}

void WriteRecord(RecordFile& file, const void* record) {
  if (CanUse(file)) WriteRecords(file, record, 1, nullptr);
  EndIo(__builtin_return_address(0));
}

void BlockRead(RecordFile& file, void* buffer, uint32_t count, uint32_t* done) {
  if (done != nullptr) *done = 0;
  if (CanUse(file)) ReadRecords(file, buffer, count, done);
  EndIo(__builtin_return_address(0));
}

void BlockWrite(RecordFile& file, const void* buffer, uint32_t count, uint32_t* done) {
  if (done != nullptr) *done = 0;
  if (CanUse(file)) WriteRecords(file, buffer, count, done);
  EndIo(__builtin_return_address(0));
}

}  // namespace pc
