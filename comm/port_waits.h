// Waits on a port: a byte or a peek with a time-out, a string up to a
// terminator or a length, an awaited text, and the draining of the transmit
// ring. Time-outs are counted in BIOS ticks; every wait polls the driver,
// its timer and the port's abort check.
#pragma once
#include <bitset>
#include <cstdint>

#include "base/pstring.h"
#include "base/timers.h"
#include "comm/port.h"

// A set of byte values that end a received string.
using TerminatorSet = std::bitset<256>;
TerminatorSet Terminators(std::string_view bytes);

// Called with every byte WaitForString takes; does nothing until set.
using ReceiveEchoHook = void (*)(ComPort& port, uint8_t byte);
extern ReceiveEchoHook receiveEchoHook;
void IgnoreReceivedByte(ComPort& port, uint8_t byte);

// True, with CommStatus 2923 or 2926, when the timer has run out or the
// port's abort check fires; the timer is tested first.
bool TimedOutOrAborted(ComPort& port, const TickTimer& timer);

void ReceiveCharWait(ComPort& port, uint8_t& byte, uint16_t ticks);
void PeekCharWait(ComPort& port, uint8_t& byte, uint16_t position, uint16_t ticks);
// Takes only what is already buffered. maxLength 0: no limit.
void ReceiveString(ComPort& port, PString& text, uint8_t maxLength,
                   const TerminatorSet& terminators);
void ReceiveStringWait(ComPort& port, PString& text, uint8_t maxLength,
                       const TerminatorSet& terminators, uint16_t ticks);
void WaitForString(ComPort& port, const PString& text, uint16_t ticks);
void DrainTransmit(ComPort& port, uint16_t ticks);

// Whether the buffered bytes already end a string: maxLength of them, or a
// terminator among them. Only for a port that can be searched (18910 else).
bool TerminatorBuffered(ComPort& port, uint8_t maxLength, const TerminatorSet& terminators);
// Lets letters (and the byte pairs 64/96, 91-95/123-127, 96/128) match in
// either case.
void FoldTerminatorSet(TerminatorSet& terminators);
