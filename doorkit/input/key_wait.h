// The key wait: every key the door reads comes through here, while carrier,
// inactivity and the time limit are watched and the sysop keys are served.
#pragma once
#include <cstdint>

constexpr int kInactivityTimeoutSeconds = 180;
constexpr int kInactivityWarningSeconds = 120;

// The next key from either side, never 0.
uint8_t WaitKey();
// WaitKey with a remote terminal's cursor sequences turned into the local
// key codes; local type-ahead is thrown away.
uint8_t GetKey();
