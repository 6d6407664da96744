// DOS error codes, as int 21h returns them in AX with the carry flag set.
#pragma once
#include <cstdint>

namespace pc {

enum DosError : uint16_t {
  kErrNone = 0,
  kErrInvalidFunction = 1,
  kErrFileNotFound = 2,
  kErrPathNotFound = 3,
  kErrTooManyOpenFiles = 4,
  kErrAccessDenied = 5,
  kErrInvalidHandle = 6,
  kErrArenaTrashed = 7,
  kErrNotEnoughMemory = 8,
  kErrInvalidBlock = 9,
  kErrInvalidEnvironment = 10,
  kErrInvalidFormat = 11,
  kErrInvalidAccessCode = 12,
  kErrInvalidData = 13,
  kErrInvalidDrive = 15,
  kErrRemoveCurrentDirectory = 16,
  kErrNotSameDevice = 17,
  kErrNoMoreFiles = 18,
  kErrWriteFault = 29,
  kErrReadFault = 30,
  kErrGeneralFailure = 31,
  kErrSharingViolation = 32,
  kErrLockViolation = 33,
  kErrDiskFull = 39,
  kErrFileExists = 80,
};

}  // namespace pc
