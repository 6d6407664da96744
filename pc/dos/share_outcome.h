// What the sharing rule (share.h) says of a new open.
#pragma once

namespace pc {

enum class ShareOutcome {
  kGranted,
  kDenied,         // the open fails with error 5
  kCriticalError,  // the open raises a critical error (int 24h)
};

}  // namespace pc
