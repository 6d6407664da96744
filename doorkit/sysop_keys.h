// The sysop's hotkeys on the local keyboard.
#pragma once
#include <cstdint>

// Offered every local key while the door waits for one; true when the key
// was the sysop's and must not reach the door. No hotkey is bound yet, so
// every key reaches the door.
bool HandleSysopKey(uint8_t key);
