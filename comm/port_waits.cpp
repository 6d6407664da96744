#include "comm/port_waits.h"

#include "base/text_helpers.h"

namespace {

constexpr uint8_t kNoByte = 0xFF;

bool EndsIn(uint16_t status, uint16_t code) { return status % kReportedClass == code; }

// A wait that ran out or was aborted is reported in its reported form.
void ReportWaitEnd(ComPort& port) {
  if (EndsIn(CommStatus, kCommTimeout) || EndsIn(CommStatus, kCommAborted)) {
    PortDriver.ReportError(port, Reported(CommStatus % kReportedClass));
  }
}

constexpr uint8_t kCaseDistance = 'a' - 'A';
uint8_t UpperByte(uint8_t byte) {
  return byte >= 'a' && byte <= 'z' ? uint8_t(byte - kCaseDistance) : byte;
}

}  // namespace

ReceiveEchoHook receiveEchoHook = IgnoreReceivedByte;
void IgnoreReceivedByte(ComPort&, uint8_t) {}

TerminatorSet Terminators(std::string_view bytes) {
  TerminatorSet set;
  for (char c : bytes) set.set(uint8_t(c));
  return set;
}

bool TimedOutOrAborted(ComPort& port, const TickTimer& timer) {
  if (TimerExpired(timer)) {
    CommStatus = kCommTimeout;
    return true;
  }
  if (port.abortCheck != nullptr && port.abortCheck()) {
    CommStatus = kCommAborted;
    return true;
  }
  return false;
}

void ReceiveCharWait(ComPort& port, uint8_t& byte, uint16_t ticks) {
  CommStatus = kCommOk;
  byte = kNoByte;
  if (PortDriver.ReceiveReady(port)) {
    PortDriver.ReceiveChar(port, byte);
    return;
  }
  TickTimer timer;
  SetTimerTicks(timer, ticks);
  while (!PortDriver.ReceiveReady(port) && !TimedOutOrAborted(port, timer)) {
  }
  if (CommStatus == kCommTimeout || CommStatus == kCommAborted) {
    PortDriver.ReportError(port, Reported(CommStatus));
    return;
  }
  PortDriver.ReceiveChar(port, byte);
}

void PeekCharWait(ComPort& port, uint8_t& byte, uint16_t position, uint16_t ticks) {
  CommStatus = kCommOk;
  auto ready = [&] {
    return position == 1 ? PortDriver.ReceiveReady(port) : ReceiveCount(port) >= position;
  };
  if (ready()) {
    PortDriver.PeekChar(port, byte, position);
    return;
  }
  TickTimer timer;
  SetTimerTicks(timer, ticks);
  bool isReady = false;
  while (!(isReady = ready()) && !TimedOutOrAborted(port, timer)) {
  }
  if (isReady) PortDriver.PeekChar(port, byte, position);
  if (CommStatus == kCommTimeout || CommStatus == kCommAborted) {
    PortDriver.ReportError(port, Reported(CommStatus));
  }
}

void WaitForString(ComPort& port, const PString& text, uint16_t ticks) {
  bool caseless = port.flags & CaselessMatch;
  PString awaited = caseless ? UpperText(text) : text;
  CommStatus = kCommOk;
  TickTimer timer;
  SetTimerTicks(timer, ticks);
  size_t matched = 0;
  do {
    if (PortDriver.ReceiveReady(port)) {
      uint8_t byte = 0;
      PortDriver.ReceiveChar(port, byte);
      receiveEchoHook(port, byte);
      ++matched;
      if (caseless) byte = UpperByte(byte);
      if (matched <= awaited.size() && uint8_t(awaited[matched - 1]) == byte) {
        if (matched == awaited.size()) return;
      } else {
        // The match restarts only at the first character of the text.
        matched = !awaited.empty() && uint8_t(awaited[0]) == byte ? 1 : 0;
      }
    }
  } while (!TimedOutOrAborted(port, timer) && CommStatus == kCommOk);
  ReportWaitEnd(port);
}

void DrainTransmit(ComPort& port, uint16_t ticks) {
  CommStatus = kCommOk;
  TickTimer timer;
  SetTimerTicks(timer, ticks);
  while (CommStatus == kCommOk && port.txCount != 0 && !TimedOutOrAborted(port, timer)) {
  }
  ReportWaitEnd(port);
}
