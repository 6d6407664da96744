#include "pc/serial/fossil_port.h"

#include <algorithm>

#include "pc/core/clock.h"
#include "pc/core/idle.h"
#include "pc/serial/char_timing.h"
#include "pc/serial/uart_registers.h"

namespace pc {

namespace {
constexpr uint8_t kXon = 0x11;
constexpr uint8_t kXoff = 0x13;
// Receive flow: throttle the remote at three quarters full, release at one
// quarter.
constexpr size_t kReceiveStopBytes = kFossilReceiveBytes * 3 / 4;
constexpr size_t kReceiveResumeBytes = kFossilReceiveBytes / 4;
}  // namespace

FossilPort::FossilPort(const FossilPortSetup& setup)
    : paced_(setup.paced), bitsPerSecond_(setup.bitsPerSecond), lineControl_(setup.lineControl) {}

int64_t FossilPort::CharTime() const {
  return pc::CharTimeNs(bitsPerSecond_, HalfBitsPerCharacter(lineControl_));
}

int64_t FossilPort::Now() const { return eventDueNs_ >= 0 ? eventDueNs_ : MachineNowNs(); }

void FossilPort::RunEvent(int64_t dueNs, void (FossilPort::*step)(int64_t)) {
  int64_t outer = eventDueNs_;
  eventDueNs_ = dueNs;
  (this->*step)(dueNs);
  eventDueNs_ = outer;
}

void FossilPort::AttachLine(SerialLine* line) {
  if (line_) line_->Attach(nullptr);
  line_ = line;
  inputs_ = ModemInputs{};
  if (line_) line_->Attach(this);
}

void FossilPort::SetLine(uint32_t bitsPerSecond, uint8_t lineControl) {
  bitsPerSecond_ = bitsPerSecond;
  lineControl_ = lineControl;
}

uint8_t FossilPort::LineStatus() const {
  uint8_t ah = 0;
  if (!rx_.empty()) ah |= kFossilDataReady;
  if (overrun_) ah |= kFossilOverrun;
  if (tx_.size() < kFossilTransmitBytes) ah |= kFossilRoomToSend;
  if (tx_.empty() && !sending_ && LineHeldBytes() == 0) ah |= kFossilSendEmpty;
  return ah;
}

size_t FossilPort::LineHeldBytes() const { return line_ ? line_->HeldBytes() : 0; }

size_t FossilPort::transmitUsed() const {
  size_t used = tx_.size() + (sending_ ? 1 : 0) + LineHeldBytes();
  return std::min<size_t>(used, kFossilTransmitBytes);
}

uint8_t FossilPort::ModemStatus() const {
  uint8_t al = kFossilModemAlwaysSet;
  if (inputs_.cts) al |= kFossilCts;
  if (inputs_.dsr) al |= kFossilDsr;
  if (inputs_.ri) al |= kFossilRi;
  if (inputs_.dcd) al |= kFossilDcd;
  return al;
}

bool FossilPort::Transmit(uint8_t byte) {
  if (tx_.size() >= kFossilTransmitBytes) return false;
  tx_.push_back(byte);
  StartSending();
  return true;
}

bool FossilPort::Receive(uint8_t& byte) {
  if (rx_.empty()) return false;
  bool wasFull = rx_.size() >= kFossilReceiveBytes;
  byte = rx_.front();
  rx_.pop_front();
  UpdateReceiveFlow();
  if (!paced_ && wasFull && line_) line_->PortReady();
  return true;
}

bool FossilPort::Peek(uint8_t& byte) const {
  if (rx_.empty()) return false;
  byte = rx_.front();
  return true;
}

void FossilPort::PurgeInput() {
  bool wasFull = rx_.size() >= kFossilReceiveBytes;
  rx_.clear();
  UpdateReceiveFlow();
  if (!paced_ && wasFull && line_) line_->PortReady();
}

void FossilPort::PurgeOutput() { tx_.clear(); }

void FossilPort::SetDtr(bool on) {
  ModemOutputs o = outputs_;
  o.dtr = on;
  UpdateOutputs(o);
}

void FossilPort::SetBreak(bool on) {
  ModemOutputs o = outputs_;
  o.breakOn = on;
  UpdateOutputs(o);
}

void FossilPort::SetFlowControl(uint8_t flags) {
  flow_ = flags;
  if (!(flow_ & kFossilObeyXonXoff)) heldByXoff_ = false;
  if (!(flow_ & kFossilCtsRts)) rtsHeldOff_ = false;
  UpdateReceiveFlow();
  StartSending();
}

void FossilPort::UpdateOutputs(ModemOutputs outputs) {
  outputs.rts = !rtsHeldOff_;
  if (outputs == outputs_) return;
  outputs_ = outputs;
  if (line_) line_->OutputsChanged(outputs_);
}

// --- Receiving ---------------------------------------------------------------

bool FossilPort::CanReceive() const {
  return paced_ ? !receiving_ : rx_.size() < kFossilReceiveBytes;
}

bool FossilPort::ReceiveByte(uint8_t byte, uint8_t errors) {
  if (!CanReceive()) return false;
  incoming_ = (errors & kReceiveBreak) ? 0 : byte;
  if (!paced_) {
    Store(incoming_);
    return true;
  }
  receiving_ = true;
  int64_t dueNs = std::max(Now(), receiveFreeAtNs_) + CharTime();
  events_.At(dueNs, [this, dueNs] { RunEvent(dueNs, &FossilPort::FinishReceiving); });
  return true;
}

void FossilPort::FinishReceiving(int64_t atNs) {
  receiving_ = false;
  receiveFreeAtNs_ = atNs;
  Store(incoming_);
  if (line_ && CanReceive()) line_->PortReady();
}

void FossilPort::Store(uint8_t byte) {
  if (flow_ & kFossilObeyXonXoff) {
    if (byte == kXoff) {
      heldByXoff_ = true;
      return;
    }
    if (byte == kXon) {
      heldByXoff_ = false;
      StartSending();
      return;
    }
  }
  if (rx_.size() >= kFossilReceiveBytes) {
    overrun_ = true;
    return;
  }
  rx_.push_back(byte);
  // The program polls for it: no interrupt tells the machine it came.
  NoteArrival();
  UpdateReceiveFlow();
}

void FossilPort::UpdateReceiveFlow() {
  size_t used = rx_.size();
  if (flow_ & kFossilCtsRts) {
    bool off = rtsHeldOff_;
    if (used >= kReceiveStopBytes) off = true;
    if (used <= kReceiveResumeBytes) off = false;
    if (off != rtsHeldOff_) {
      rtsHeldOff_ = off;
      UpdateOutputs(outputs_);
    }
  }
  if (flow_ & kFossilSendXonXoff) {
    if (!xoffSent_ && used >= kReceiveStopBytes) {
      xoffSent_ = true;
      pendingFlowChar_ = kXoff;
      StartSending();
    } else if (xoffSent_ && used <= kReceiveResumeBytes) {
      xoffSent_ = false;
      pendingFlowChar_ = kXon;
      StartSending();
    }
  }
}

// --- Sending -----------------------------------------------------------------

void FossilPort::SetModemInputs(ModemInputs inputs) {
  bool ctsRaised = inputs.cts && !inputs_.cts;
  if (inputs != inputs_) NoteArrival();  // a carrier lost is polled for too
  inputs_ = inputs;
  if (ctsRaised) StartSending();
}

void FossilPort::StartSending() {
  while (!sending_) {
    if (pendingFlowChar_) {
      outgoing_ = pendingFlowChar_;
      pendingFlowChar_ = 0;
    } else {
      if (tx_.empty() || heldByXoff_) return;
      if ((flow_ & kFossilCtsRts) && !inputs_.cts) return;
      outgoing_ = tx_.front();
      tx_.pop_front();
    }
    sending_ = true;
    if (paced_) {
      int64_t dueNs = std::max(Now(), sendFreeAtNs_) + CharTime();
      // A character leaving reaches the host only through the line, which
      // holds it until its time: it may run ahead while the program idles.
      events_.LetRunAhead(
          events_.At(dueNs, [this, dueNs] { RunEvent(dueNs, &FossilPort::FinishSending); }));
      return;
    }
    FinishSending(Now());
    if (held_) return;
  }
}

void FossilPort::FinishSending(int64_t atNs) {
  if (line_ && !outputs_.breakOn && !line_->TakeByte(outgoing_)) {
    held_ = true;
    return;
  }
  held_ = false;
  sending_ = false;
  sendFreeAtNs_ = atNs;
  if (paced_) StartSending();
}

void FossilPort::LineReady() {
  if (!held_) return;
  FinishSending(Now());
  if (!sending_) StartSending();
}

}  // namespace pc
