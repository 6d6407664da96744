// The kit's lowest key operations: one stream of one-byte key codes from the
// local keyboard and the serial line.
#pragma once
#include <cstdint>

// Editing key codes; local extended keys and decoded remote cursor keys both
// give these.
constexpr uint8_t kKeyHome = 0xC7;
constexpr uint8_t kKeyUp = 0xC8;
constexpr uint8_t kKeyLeft = 0xCB;
constexpr uint8_t kKeyRight = 0xCD;
constexpr uint8_t kKeyEnd = 0xCF;
constexpr uint8_t kKeyDown = 0xD0;
constexpr uint8_t kKeyDel = 0xD3;
constexpr uint8_t kKeyBackspace = 8;
constexpr uint8_t kKeyEnter = 13;
constexpr uint8_t kKeyEsc = 27;
// What a caller's terminal sends for its Backspace key, as often as 8.
constexpr uint8_t kRemoteDelete = 0x7F;

// Maps the scan code of a local extended key into the one-byte key codes.
uint8_t MapExtendedScanCode(uint8_t scan);
// Waits for a local key.
uint8_t ReadLocalKey();
// A key is waiting on either side.
bool KeyWaiting();
// Takes one received byte from the remote.
void ReceiveByte(uint8_t& b);
