// The sysop's status bar on the top two rows of the local screen.
#pragma once
#include <cstdint>

// Shows page 1 to 9, or removes the bar for 10. The pages are not drawn yet:
// the call changes nothing on the screen.
void ShowBarPage(uint8_t page);
