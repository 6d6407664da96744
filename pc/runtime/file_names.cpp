// Erasing and renaming files by the name their record was assigned.
#include "pc/runtime/error_numbers.h"
#include "pc/runtime/io_result.h"
#include "pc/runtime/record_file.h"
#include "pc/runtime/text_file.h"

namespace pc {

namespace {

// Whether an operation by name may go ahead; keeps the error of a record
// that was never assigned.
bool Assigned(bool assigned) {
  if (IoErrorPending()) return false;
  if (!assigned) SetIoError(kErrorFileNotAssigned);
  return assigned;
}

void RenameTo(std::string& name, std::string_view newName) {
  std::string target(newName.substr(0, kMaxFileNameChars));
  int error = DosRenameFile(name, target);
  SetIoError(error);
  if (error == 0) name = target;
}

}  // namespace

void Erase(TextFile& file) {
  if (Assigned(file.state != TextState::kUnassigned)) SetIoError(DosDeleteFile(file.name));
  EndIo(__builtin_return_address(0));
}

void Rename(TextFile& file, std::string_view newName) {
  if (Assigned(file.state != TextState::kUnassigned)) RenameTo(file.name, newName);
  EndIo(__builtin_return_address(0));
}

void Erase(RecordFile& file) {
  if (Assigned(file.state != RecordState::kUnassigned)) SetIoError(DosDeleteFile(file.name));
  EndIo(__builtin_return_address(0));
}

void Rename(RecordFile& file, std::string_view newName) {
  if (Assigned(file.state != RecordState::kUnassigned)) RenameTo(file.name, newName);
  EndIo(__builtin_return_address(0));
}

}  // namespace pc
