// The sysop's hotkeys on the local keyboard: offered every local key while
// the door waits for one. Key codes are the local key codes (an extended
// key's scan code plus 80h).
#pragma once
#include <cstdint>

constexpr uint8_t kKeyF1 = 0xBB;
constexpr uint8_t kKeyF9 = 0xC3;
constexpr uint8_t kKeyF10 = 0xC4;
constexpr uint8_t kKeyIns = 0xD2;
constexpr uint8_t kKeyPgUp = 0xC9;
constexpr uint8_t kKeyPgDn = 0xD1;
constexpr uint8_t kKeyAltC = 0xAE;
constexpr uint8_t kKeyAltG = 0xA2;
constexpr uint8_t kKeyAltH = 0xA3;
constexpr uint8_t kKeyAltJ = 0xA4;
constexpr uint8_t kKeyAltL = 0xA6;
constexpr uint8_t kKeyAltQ = 0x90;
constexpr uint8_t kKeyAltS = 0x9F;
constexpr uint8_t kKeyAltT = 0x94;

// True when the key was the sysop's and must not reach the door. The Shift
// keys (Ins, Del, Home, End, PgUp, PgDn and the arrows) count only with a
// Shift key held; without it they are the door's. May end the program
// (Alt-H, Alt-L, Alt-Q).
bool HandleSysopKey(uint8_t key);

// Alt-T: asks on the bar for a file name, read from the local keyboard only,
// and shows the file to both sides with the More prompt. The bar's page
// comes back afterwards.
void TypeFilePrompt();
