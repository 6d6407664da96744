// The console's break check, run at the start of each console operation.
#pragma once

namespace pc {

void CheckConsoleBreak();
// Hooks int 1Bh so that Ctrl-Break sets consoleCheckBreak.
void HookConsoleBreak();
// Forgets the scan code half of an extended key (console_keyboard.cpp).
void DropPendingScanCode();

}  // namespace pc
