// The output path: every text for the user goes to the local screen and, in
// remote mode, byte by byte to the caller, after a carrier check and the
// expansion of colour codes and macros.
#pragma once
#include <cstdint>

#include "base/pstring.h"

// Carrier check, expansion, local write, remote send; no line end.
void WriteText(PString text);
// As WriteText, with "\r\n" added after expansion (cut at 255 bytes).
void WriteLine(PString text);
// As WriteText without the expansions: the characters as they are, on both
// screens (a line's own text while it is edited).
void WriteLiteral(PString text);
// Bell removal (with -Q), then the local screen only. May change the text.
void WriteLocal(PString& text);
// One character through the DOS fast console output service.
void WriteDosConsole(uint8_t ch);
// Local output through the internal emulator; closes the console file.
void SelectInternalEmulator();

// How long a send waits for room in the transmit ring without a byte
// leaving: 60 seconds of machine time, on the BIOS tick (1092 ticks).
constexpr int32_t kSendPatienceSeconds = 60;
// Waits for room to send one byte, giving the time slice away. Ends the door
// with error level 99 when carrier is lost meanwhile (as the carrier check
// does), or when no room comes for kSendPatienceSeconds: a line held back
// that long (a caller's flow control, a port whose interrupt never comes)
// would otherwise keep the node for good.
void WaitForTransmitRoom();
// One byte to the remote, after waiting for room.
void SendByte(uint8_t b);
// Gives the rest of the time slice to a multitasker.
void ReleaseTimeSlice();
// The same, telling the machine that nothing the caller times falls due
// for the given ticks: the wait may last that long unless something comes.
void ReleaseTimeSliceFor(int32_t ticks);
// Drops local type-ahead and, in remote mode, everything received.
void FlushInput();
// In remote mode, drops output not yet transmitted.
void PurgeOutput();
void PurgeAll();

// Fixed sequences, each written through WriteText.
void SetColour(uint8_t colour);
void SetPipeColour(uint8_t foreground, uint8_t background);
void ClearScreen();
void NewLine();
void SendSaveCursor();
void SendRestoreCursor();
