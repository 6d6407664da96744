// Short sounds on the PC speaker: timer channel 2 drives it while the gate
// bits of port 61h are open.
#pragma once
#include <cstdint>

// Timer channel 2 set to hz and the speaker gate opened; the tone lasts until
// SpeakerOff.
void SpeakerOn(uint32_t hz);
void SpeakerOff();

// 400 Hz for 150 ms, 300 Hz for 100 ms, then off: the bell character.
void LocalBeep();
// 200 Hz for 5 ms: the sysop's key click.
void Click();
