#include "comm/port_waits.h"

namespace {

// The byte ranges folded onto each other: 64-96 onto 96-128 and back.
constexpr int kFoldLow = 64;
constexpr int kFoldHigh = 96;
constexpr int kFoldTop = 128;
constexpr int kFoldDistance = 32;

struct Reception {
  size_t length = 0;  // bytes of the string so far
  bool done = false;
  bool terminated = false;
};

// Stores one received byte and applies the end tests; false when the string
// passed 255 bytes (already reported).
bool TakeByte(ComPort& port, PString& text, Reception& r, uint8_t byte, uint8_t maxLength,
              const TerminatorSet& set, bool withSet) {
  text.push_back(char(byte));
  ++r.length;
  if (withSet && set.test(byte)) r.done = r.terminated = true;
  if (maxLength != 0 && r.length >= maxLength) r.done = true;
  if (!r.done && r.length == kPStringCapacity) {
    PortDriver.ReportError(port, Reported(kCommStringTooLong));
    return false;
  }
  return true;
}

void DropTerminator(const ComPort& port, PString& text, const Reception& r) {
  if (r.terminated && !(port.flags & KeepTerminator)) text.Truncate(r.length - 1);
}

}  // namespace

void FoldTerminatorSet(TerminatorSet& terminators) {
  for (int v = kFoldLow; v <= kFoldHigh; ++v) {
    if (terminators.test(v)) terminators.set(v + kFoldDistance);
  }
  for (int v = kFoldHigh; v <= kFoldTop; ++v) {
    if (terminators.test(v)) terminators.set(v - kFoldDistance);
  }
}

bool TerminatorBuffered(ComPort& port, uint8_t maxLength, const TerminatorSet& terminators) {
  if (!port.canPeek) {
    PortDriver.ReportError(port, Reported(kCommCannotSearch));
    return false;
  }
  uint16_t count = ReceiveCount(port);
  if (maxLength != 0 && count >= maxLength) return true;
  if (terminators.none()) return false;
  TerminatorSet set = terminators;
  if (port.flags & CaselessMatch) FoldTerminatorSet(set);
  for (uint16_t position = 1; position <= count; ++position) {
    uint8_t byte = 0;
    PortDriver.PeekChar(port, byte, position);
    if (set.test(byte)) return true;
  }
  return false;
}

void ReceiveString(ComPort& port, PString& text, uint8_t maxLength,
                   const TerminatorSet& terminators) {
  CommStatus = kCommOk;
  text = PString();
  bool withSet = terminators.any();
  if (maxLength == 0 && !withSet) {
    PortDriver.ReportError(port, Reported(kCommBadArgument));
    return;
  }
  TerminatorSet set = terminators;
  if (withSet && (port.flags & CaselessMatch)) FoldTerminatorSet(set);
  if (!(port.flags & PartialStrings) && port.canPeek && !TerminatorBuffered(port, maxLength, set)) {
    PortDriver.ReportError(port, Reported(kCommNothingReceived));
    return;
  }
  Reception r;
  while (!r.done) {
    if (!PortDriver.ReceiveReady(port)) {
      PortDriver.ReportError(
          port, Reported(r.length == 0 ? kCommNothingReceived : kCommStringIncomplete));
      return;
    }
    uint8_t byte = 0;
    PortDriver.ReceiveChar(port, byte);
    uint16_t receiveStatus = CommStatus;
    // A byte that comes with a line-error or data-lost report is still a
    // byte of the string: it is kept, and the report ends the reception.
    if (!TakeByte(port, text, r, byte, maxLength, set, withSet)) return;
    if (receiveStatus != kCommOk) {
      DropTerminator(port, text, r);
      CommStatus = receiveStatus;
      return;
    }
  }
  DropTerminator(port, text, r);
}

void ReceiveStringWait(ComPort& port, PString& text, uint8_t maxLength,
                       const TerminatorSet& terminators, uint16_t ticks) {
  CommStatus = kCommOk;
  text = PString();
  bool withSet = terminators.any();
  TickTimer timer;
  SetTimerTicks(timer, ticks);
  TerminatorSet set = terminators;
  if (withSet && (port.flags & CaselessMatch)) FoldTerminatorSet(set);

  if (port.canPeek) {
    while (!TerminatorBuffered(port, maxLength, set) && !TimedOutOrAborted(port, timer)) {
    }
    uint16_t waitStatus = CommStatus;
    if (CommStatus != kCommOk && !(port.flags & PartialStrings)) {
      PortDriver.ReportError(port, Reported(CommStatus % kReportedClass));
      return;
    }
    ReceiveString(port, text, maxLength, set);
    uint16_t received = CommStatus % kReportedClass;
    if (waitStatus != kCommOk && (CommStatus == kCommOk || received == kCommStringIncomplete ||
                                  received == kCommNothingReceived)) {
      PortDriver.ReportError(port, Reported(waitStatus % kReportedClass));
    }
    return;
  }

  // A port that cannot be searched is read byte by byte, each byte with the
  // whole time-out.
  Reception r;
  while (!r.done) {
    uint8_t byte = 0;
    ReceiveCharWait(port, byte, ticks);
    if (CommStatus != kCommOk) {
      if (CommStatus % kReportedClass == kCommNothingReceived) {
        PortDriver.ReportError(port, Reported(kCommStringIncomplete));
      }
      return;
    }
    if (!TakeByte(port, text, r, byte, maxLength, set, withSet)) return;
  }
  DropTerminator(port, text, r);
}
