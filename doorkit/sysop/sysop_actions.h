// What the sysop's hotkeys do.
#pragma once
#include <cstdint>

constexpr uint16_t kMaxSecurityLevel = 255;
constexpr int16_t kMaxTimeLimit = 999;
constexpr int kLevelStep = 5;

// Shift-Ins, Shift-Del: flip the flag, with its mark on the bar when the
// page showing it is up.
void ToggleVipFlag();
void ToggleKillFlag();
// Shift-PgUp/PgDn and Shift with an arrow: the level within 0 to 255, the
// time limit within 0 to 999; page 2 shows the new value in place.
void ChangeSecurityLevel(int delta);
void ChangeTimeLimit(int delta);

// Alt-C: chat between both typists until either presses Esc.
void SysopChat();
// Alt-G: 8 to 22 random characters from 21h to FEh to both sides.
void SendGarbage();
// Alt-J: the sysop's visit to DOS.
void JumpToDos();
// Alt-L: level 0, the lockout screen, and the visit ends.
[[noreturn]] void LockCallerOut();
// Alt-Q: the farewell countdown, then error level 1; the line stays up.
[[noreturn]] void ThrowCallerOut();

// The speaker sweeps of the kill flag: each step of 1 Hz held for 1 ms.
constexpr uint32_t kSweepLowHz = 2000;
constexpr uint32_t kSweepHighHz = 4000;
void SweepSpeaker(uint32_t fromHz, uint32_t toHz);
