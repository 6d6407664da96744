#include "pc/serial/uart.h"

#include <algorithm>

namespace pc {

namespace {
// The 16550A signals a character time-out after four character times in
// which nothing entered or left a receive FIFO that holds data.
constexpr int kTimeoutCharTimes = 4;
}  // namespace

Uart::Uart(const UartSetup& setup)
    : base_(setup.base),
      type_(setup.type),
      paced_(setup.paced),
      irq_(setup.irq),
      irqSource_(setup.irqSource),
      divisor_(setup.preset.divisor),
      lcr_(setup.preset.lineControl),
      mcr_(setup.preset.modemControl & kMcrWritable) {
  SetFifoCapacities();
  UpdateModemInputs();
  msrDeltas_ = 0;  // the levels at power-up are not changes
  outputs_ = Outputs();
}

int64_t Uart::CharTime() const { return UartCharTimeNs(divisor_, lcr_); }

void Uart::RunEvent(int64_t dueNs, void (Uart::*step)(int64_t)) {
  int64_t outer = eventDueNs_;
  eventDueNs_ = dueNs;
  (this->*step)(dueNs);
  eventDueNs_ = outer;
}

// --- Register file ---------------------------------------------------------

uint8_t Uart::Read(uint16_t offset) {
  switch (offset) {
    case kUartData:
      return (lcr_ & kLcrDlab) ? uint8_t(divisor_ & 0xFF) : ReadReceiveBuffer();
    case kUartInterruptEnable:
      return (lcr_ & kLcrDlab) ? uint8_t(divisor_ >> 8) : ier_;
    case kUartInterruptId:
      return ReadInterruptId();
    case kUartLineControl:
      return lcr_;
    case kUartModemControl:
      return mcr_;
    case kUartLineStatus:
      return ReadLineStatus();
    case kUartModemStatus:
      return ReadModemStatus();
    case kUartScratch:
      // The 8250B has no scratch register: nothing answers there.
      return type_ == UartType::k8250B ? kFloatingBus : scratch_;
    default:
      return kFloatingBus;
  }
}

void Uart::Write(uint16_t offset, uint8_t value) {
  switch (offset) {
    case kUartData:
      if (lcr_ & kLcrDlab)
        divisor_ = uint16_t((divisor_ & 0xFF00) | value);
      else
        WriteTransmitHolding(value);
      break;
    case kUartInterruptEnable:
      if (lcr_ & kLcrDlab)
        divisor_ = uint16_t((divisor_ & 0x00FF) | (value << 8));
      else
        WriteInterruptEnable(value);
      break;
    case kUartInterruptId:
      WriteFifoControl(value);
      break;
    case kUartLineControl:
      WriteLineControl(value);
      break;
    case kUartModemControl:
      WriteModemControl(value);
      break;
    case kUartScratch:
      if (type_ != UartType::k8250B) scratch_ = value;
      break;
    default:  // the line and modem status registers are read-only
      break;
  }
}

uint8_t Uart::PendingSource() const {
  if ((ier_ & kIerLineStatus) && (lsrErrors_ & kLsrErrorBits)) return kIirLineStatus;
  if (ier_ & kIerReceivedData) {
    int level = FifoWorking() ? triggerLevel_ : 1;
    if (rx_.count >= level) return kIirReceivedData;
    if (timeoutPending_) return kIirCharTimeout;
  }
  if ((ier_ & kIerThrEmpty) && threPending_) return kIirThrEmpty;
  if ((ier_ & kIerModemStatus) && msrDeltas_) return kIirModemStatus;
  return kIirNonePending;
}

void Uart::UpdateIrq() {
  if (!irq_) return;
  // On a PC board OUT2 switches the UART's interrupt output onto the bus.
  // In loopback the data sheet forces OUT2 inactive, so no interrupt
  // leaves the card then either.
  bool gate = (mcr_ & kMcrOut2) && !Loopback();
  irq_->Drive(irqSource_, gate && PendingSource() != kIirNonePending);
}

uint8_t Uart::ReadInterruptId() {
  uint8_t source = PendingSource();
  uint8_t fifoBits = 0;
  if (fifoEnabled_) fifoBits = type_ == UartType::k16550A ? kIirFifoWorking : kIirFifoUnusable;
  // Reading the IIR while it names the THR-empty interrupt clears that one.
  if (source == kIirThrEmpty) {
    threPending_ = false;
    UpdateIrq();
  }
  return uint8_t(source | fifoBits);
}

uint8_t Uart::ReadLineStatus() {
  uint8_t lsr = lsrErrors_;
  if (!rx_.Empty()) lsr |= kLsrDataReady;
  if (tx_.Empty()) lsr |= kLsrThrEmpty;
  // The data sheet's "transmitter empty" is the holding and shift registers
  // both empty. Here a character also counts as on the wire while the line
  // still holds it (a host line's output not yet written): a program that
  // waits for its last words to go out before it lets go of the line waits
  // until they reached the far end.
  bool lineHolds = line_ && !Loopback() && line_->HeldBytes() > 0;
  if (tx_.Empty() && !tsrBusy_ && !lineHolds) lsr |= kLsrTransmitterEmpty;
  if (FifoWorking() && rx_.AnyErrors()) lsr |= kLsrFifoError;
  // Only the errors the read clears can lower the line.
  if (lsrErrors_ != 0) {
    lsrErrors_ = 0;
    UpdateIrq();
  }
  return lsr;
}

uint8_t Uart::ReadModemStatus() {
  uint8_t msr = msrDeltas_;
  if (inputs_.cts) msr |= kMsrCts;
  if (inputs_.dsr) msr |= kMsrDsr;
  if (inputs_.ri) msr |= kMsrRi;
  if (inputs_.dcd) msr |= kMsrDcd;
  // Only the changes the read clears can lower the line.
  if (msrDeltas_ != 0) {
    msrDeltas_ = 0;
    UpdateIrq();
  }
  return msr;
}

uint8_t Uart::ReadReceiveBuffer() {
  if (rx_.Empty()) {
    // The holding register keeps the last character read.
    return rx_.slots[(rx_.head + kFifoDepth - 1) % kFifoDepth].byte;
  }
  bool wasFull = rx_.Full();
  UartFifoEntry e = rx_.Pop();
  timeoutPending_ = false;
  NoteNewFront();
  RestartCharTimeout(Now());
  UpdateIrq();
  // An unpaced receiver takes the line's next byte as soon as there is room.
  if (!paced_ && wasFull && line_ && !Loopback()) line_->PortReady();
  return e.byte;
}

void Uart::WriteTransmitHolding(uint8_t value) {
  if (tx_.Full()) {
    // The 16450's holding register is overwritten; a full FIFO drops the byte.
    if (tx_.capacity == 1) tx_.slots[tx_.head].byte = value;
  } else {
    tx_.Push({value, 0});
  }
  threPending_ = false;
  // Unpaced, a character leaves at once and its time matters only when it
  // comes back through loopback: the clock is not read for every byte.
  StartTransmitter(paced_ || Loopback() ? Now() : tsrFreeAtNs_);
  UpdateIrq();
}

void Uart::WriteInterruptEnable(uint8_t value) {
  ier_ = value & kIerWritable;
  // Enabling the THR-empty interrupt while the holding register is empty
  // raises it at once; drivers rely on this to start sending.
  if ((ier_ & kIerThrEmpty) && tx_.Empty()) threPending_ = true;
  UpdateIrq();
}

void Uart::WriteFifoControl(uint8_t value) {
  if (type_ != UartType::k16550 && type_ != UartType::k16550A) return;  // no FCR
  bool enable = value & kFcrEnable;
  if (enable != fifoEnabled_) {
    // Switching between FIFO and 16450 mode empties both queues.
    fifoEnabled_ = enable;
    rx_.Clear();
    tx_.Clear();
    timeoutPending_ = false;
    SetFifoCapacities();
    if (tx_.Empty()) threPending_ = true;
  }
  // The other bits are taken only while the enable bit is written as 1.
  if (enable) {
    if (value & kFcrClearReceive) {
      rx_.Clear();
      timeoutPending_ = false;
    }
    if (value & kFcrClearTransmit) {
      tx_.Clear();
      threPending_ = true;
    }
    triggerLevel_ = kFifoTriggerLevels[(value & kFcrTriggerMask) >> kFcrTriggerShift];
  }
  RestartCharTimeout(Now());
  UpdateIrq();
  // Emptied or grown: an unpaced receiver has room for the line again.
  if (!paced_ && line_ && CanReceive()) line_->PortReady();
}

void Uart::WriteLineControl(uint8_t value) {
  lcr_ = value;
  UpdateOutputs();
}

void Uart::WriteModemControl(uint8_t value) {
  bool wasLoopback = Loopback();
  mcr_ = value & kMcrWritable;
  UpdateModemInputs();
  UpdateOutputs();
  UpdateIrq();
  if (wasLoopback && !Loopback() && line_ && CanReceive()) line_->PortReady();
}

void Uart::SetFifoCapacities() {
  int depth = FifoWorking() ? kFifoDepth : 1;
  rx_.capacity = depth;
  tx_.capacity = depth;
}

// --- Modem lines -------------------------------------------------------------

void Uart::UpdateModemInputs() {
  ModemInputs now = lineInputs_;
  if (Loopback()) {
    // Loopback wires DTR to DSR, RTS to CTS, OUT1 to RI and OUT2 to DCD.
    now.cts = mcr_ & kMcrRts;
    now.dsr = mcr_ & kMcrDtr;
    now.ri = mcr_ & kMcrOut1;
    now.dcd = mcr_ & kMcrOut2;
  }
  if (now.cts != inputs_.cts) msrDeltas_ |= kMsrDeltaCts;
  if (now.dsr != inputs_.dsr) msrDeltas_ |= kMsrDeltaDsr;
  if (inputs_.ri && !now.ri) msrDeltas_ |= kMsrTrailingRi;
  if (now.dcd != inputs_.dcd) msrDeltas_ |= kMsrDeltaDcd;
  inputs_ = now;
}

ModemOutputs Uart::Outputs() const {
  // In loopback the outputs to the connector are held inactive and the
  // serial output marking.
  if (Loopback()) return ModemOutputs{};
  return ModemOutputs{bool(mcr_ & kMcrDtr), bool(mcr_ & kMcrRts), bool(lcr_ & kLcrBreak)};
}

void Uart::UpdateOutputs() {
  ModemOutputs now = Outputs();
  if (now == outputs_) return;
  outputs_ = now;
  if (line_) line_->OutputsChanged(now);
}

void Uart::SetModemInputs(ModemInputs inputs) {
  lineInputs_ = inputs;
  UpdateModemInputs();
  UpdateIrq();
}

void Uart::AttachLine(SerialLine* line) {
  if (line_) line_->Attach(nullptr);
  line_ = line;
  lineInputs_ = ModemInputs{};
  if (line_) line_->Attach(this);
  UpdateModemInputs();
  UpdateIrq();
}

// --- Receiver ----------------------------------------------------------------

bool Uart::CanReceive() const {
  if (Loopback()) return false;  // the serial input is disconnected
  return paced_ ? !rsrBusy_ : !rx_.Full();
}

bool Uart::ReceiveByte(uint8_t byte, uint8_t errors) {
  if (!CanReceive()) return false;
  // A break arrives as a NUL character.
  rsr_ = {(errors & kReceiveBreak) ? uint8_t(0) : byte, errors};
  int64_t now = Now();
  if (!paced_) {
    StoreReceived(rsr_, now);
    return true;
  }
  rsrBusy_ = true;
  int64_t endNs = std::max(now, rsrFreeAtNs_) + CharTime();
  events_.At(endNs, [this, endNs] { RunEvent(endNs, &Uart::FinishReceive); });
  return true;
}

void Uart::FinishReceive(int64_t atNs) {
  rsrBusy_ = false;
  rsrFreeAtNs_ = atNs;
  // A character that was arriving when loopback began is lost with the line.
  if (!Loopback()) StoreReceived(rsr_, atNs);
  if (line_ && CanReceive()) line_->PortReady();
}

void Uart::StoreReceived(UartFifoEntry entry, int64_t atNs) {
  if (rx_.Full()) {
    lsrErrors_ |= kLsrOverrun;
    // The 16450's holding register takes the new character; a full FIFO
    // keeps its contents and the new character is lost.
    if (rx_.capacity == 1) {
      rx_.slots[rx_.head] = entry;
      NoteNewFront();
    }
  } else {
    rx_.Push(entry);
    if (rx_.count == 1) NoteNewFront();
  }
  RestartCharTimeout(atNs);
  UpdateIrq();
}

// The character at the front of the receive queue shows its errors in the
// LSR, as the data sheet ties them to the character about to be read.
void Uart::NoteNewFront() {
  if (rx_.Empty()) return;
  uint8_t errors = rx_.Front().errors;
  if (errors & kReceiveParityError) lsrErrors_ |= kLsrParityError;
  if (errors & kReceiveFramingError) lsrErrors_ |= kLsrFramingError;
  if (errors & kReceiveBreak) lsrErrors_ |= kLsrBreak;
}

void Uart::RestartCharTimeout(int64_t fromNs) {
  events_.Cancel(timeoutEvent_);
  if (!FifoWorking() || rx_.Empty()) return;
  // An unpaced line has no character time: it hands over everything it has
  // in one call, so the time-out falls due as soon as that call is over (the
  // event runs at the next delivery point, after the line has returned).
  int64_t dueNs = paced_ ? fromNs + kTimeoutCharTimes * CharTime() : fromNs;
  timeoutEvent_ = events_.At(dueNs, [this, dueNs] { RunEvent(dueNs, &Uart::CharTimeoutExpired); });
}

void Uart::CharTimeoutExpired(int64_t) {
  timeoutEvent_ = 0;
  if (!FifoWorking() || rx_.Empty()) return;
  timeoutPending_ = true;
  UpdateIrq();
}

// --- Transmitter -------------------------------------------------------------

void Uart::StartTransmitter(int64_t atNs) {
  while (!tsrBusy_ && !tx_.Empty()) {
    tsr_ = tx_.Pop().byte;
    tsrBusy_ = true;
    if (tx_.Empty()) threPending_ = true;
    if (paced_) {
      int64_t endNs = std::max(atNs, tsrFreeAtNs_) + CharTime();
      // A character leaving reaches the host only through the line, which
      // holds it until its time: it may run ahead while the program idles.
      events_.LetRunAhead(
          events_.At(endNs, [this, endNs] { RunEvent(endNs, &Uart::FinishTransmit); }));
      return;
    }
    if (!DeliverTransmitted(atNs)) return;
  }
}

// Hands the finished character on; false when the line refused it.
bool Uart::DeliverTransmitted(int64_t atNs) {
  if (Loopback()) {
    StoreReceived({tsr_, 0}, atNs);
  } else if (line_ && !(lcr_ & kLcrBreak)) {
    // While break holds the line spacing, what shifts out is lost.
    if (!line_->TakeByte(tsr_)) {
      tsrHeld_ = true;
      return false;
    }
  }
  tsrHeld_ = false;
  tsrBusy_ = false;
  tsrFreeAtNs_ = atNs;
  return true;
}

void Uart::FinishTransmit(int64_t atNs) {
  if (DeliverTransmitted(atNs)) StartTransmitter(atNs);
  UpdateIrq();
}

void Uart::LineReady() {
  if (!tsrHeld_) return;
  FinishTransmit(Now());
}

}  // namespace pc
