// The kit's start-up, which a door calls as its first statement, and the
// initialisation the kit runs at program start.
#pragma once

void StartDoor();
// The kit's own part of the program start: the two-minute warning is armed.
void InitDoorKit();
