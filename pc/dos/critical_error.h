// The critical-error interrupt 24h, raised where DOS cannot go on without
// asking (a compatibility-mode open that meets a sharing-mode open).
#pragma once
#include <cstdint>

namespace pc {

constexpr uint8_t kCriticalErrorVector = 0x24;

// AH flags of a critical error.
constexpr uint8_t kCriticalWrite = 0x01;
constexpr uint8_t kCriticalAreaData = 0x06;
constexpr uint8_t kCriticalFailAllowed = 0x08;
constexpr uint8_t kCriticalRetryAllowed = 0x10;
constexpr uint8_t kCriticalIgnoreAllowed = 0x20;
// DI error codes.
constexpr uint8_t kCriticalSharingViolation = 0x0D;

enum class CriticalAnswer : uint8_t { kIgnore = 0, kRetry = 1, kAbort = 2, kFail = 3 };

// Calls int 24h for a disk error on drive (0 = A:) and returns the answer.
// An answer that was not allowed counts as fail; abort ends the program.
CriticalAnswer RaiseCriticalError(uint8_t drive, uint8_t errorCode, uint8_t allowed);

}  // namespace pc
