// The BIOS keyboard buffer, seen from the kit.
#pragma once

// Discards every key typed ahead: the head pointer (0040:001A) takes the
// tail pointer's value (0040:001C), with interrupts held off so the keyboard
// interrupt cannot add a key in between.
void DropKeyboardTypeAhead();
