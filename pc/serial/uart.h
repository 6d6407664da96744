// An 8250B, 8250A/16450, 16550 or 16550A UART: a register file at eight
// port addresses, one interrupt output and a connector to a SerialLine.
#pragma once
#include <cstdint>

#include "pc/core/io_bus.h"
#include "pc/core/machine.h"
#include "pc/core/scheduler.h"
#include "pc/serial/char_timing.h"
#include "pc/serial/device_events.h"
#include "pc/serial/serial_line.h"
#include "pc/serial/shared_irq.h"
#include "pc/serial/uart_fifo.h"

namespace pc {

// The registers as the BBS (or the BIOS) left them when the program starts.
struct UartPreset {
  uint16_t divisor = 3;         // 38400 bps
  uint8_t lineControl = 0x03;   // 8 data bits, no parity, 1 stop bit
  uint8_t modemControl = 0x03;  // DTR and RTS up: a caller stays connected
};

struct UartSetup {
  uint16_t base = 0x3F8;
  UartType type = UartType::k16550A;
  // Paced: every character takes its character time on the machine clock,
  // so a program's waits, time-outs, flow control and overruns behave as
  // on a real line; the default. Unpaced: characters move as soon as the
  // other side has room, for network lines where the wire speed is
  // fiction and only slows the caller down.
  bool paced = true;
  SharedIrq* irq = nullptr;
  int irqSource = 0;  // this UART's bit on the shared IRQ input
  UartPreset preset;
};

class Uart : public IoDevice, public SerialPortEnd {
 public:
  explicit Uart(const UartSetup& setup);
  Uart(const Uart&) = delete;
  Uart& operator=(const Uart&) = delete;

  uint8_t ReadPort(uint16_t port) override { return Read(uint16_t(port - base_)); }
  void WritePort(uint16_t port, uint8_t value) override { Write(uint16_t(port - base_), value); }
  uint8_t Read(uint16_t offset);
  void Write(uint16_t offset, uint8_t value);

  // Plugs a line into the connector (nullptr: nothing plugged in).
  void AttachLine(SerialLine* line);
  SerialLine* line() const { return line_; }
  uint16_t base() const { return base_; }
  UartType type() const { return type_; }

  // SerialPortEnd
  bool CanReceive() const override;
  bool ReceiveByte(uint8_t byte, uint8_t errors) override;
  void SetModemInputs(ModemInputs inputs) override;
  void LineReady() override;
  ModemOutputs Outputs() const override;
  uint32_t BitsPerSecond() const override { return pc::BitsPerSecondForDivisor(divisor_); }

 private:
  int64_t CharTime() const;
  // The machine time, or while one of this UART's events runs, the time the
  // event was due: events run late still chain from their own time, so
  // back-to-back characters keep the exact rate.
  int64_t Now() const { return eventDueNs_ >= 0 ? eventDueNs_ : MachineNowNs(); }
  void RunEvent(int64_t dueNs, void (Uart::*step)(int64_t));
  bool Loopback() const { return mcr_ & kMcrLoopback; }
  bool FifoWorking() const { return fifoEnabled_ && type_ == UartType::k16550A; }

  uint8_t ReadInterruptId();
  uint8_t ReadLineStatus();
  uint8_t ReadModemStatus();
  uint8_t ReadReceiveBuffer();
  void WriteTransmitHolding(uint8_t value);
  void WriteInterruptEnable(uint8_t value);
  void WriteFifoControl(uint8_t value);
  void WriteLineControl(uint8_t value);
  void WriteModemControl(uint8_t value);

  // Highest-priority pending source as an IIR code, or kIirNonePending.
  uint8_t PendingSource() const;
  void UpdateIrq();
  void UpdateModemInputs();
  void UpdateOutputs();

  void SetFifoCapacities();
  // atNs: when it happened on the machine clock.
  void StoreReceived(UartFifoEntry entry, int64_t atNs);
  void FinishReceive(int64_t atNs);
  void StartTransmitter(int64_t atNs);
  bool DeliverTransmitted(int64_t atNs);
  void FinishTransmit(int64_t atNs);
  void RestartCharTimeout(int64_t fromNs);
  void CharTimeoutExpired(int64_t atNs);
  void NoteNewFront();

  uint16_t base_;
  UartType type_;
  bool paced_;
  SharedIrq* irq_;
  int irqSource_;
  SerialLine* line_ = nullptr;

  uint16_t divisor_;
  uint8_t ier_ = 0;
  uint8_t lcr_;
  uint8_t mcr_;
  uint8_t scratch_ = 0;
  uint8_t lsrErrors_ = 0;  // OE, PE, FE, BI since the last LSR read
  uint8_t msrDeltas_ = 0;
  ModemInputs lineInputs_;  // as the line drives them
  ModemInputs inputs_;      // as the UART sees them (loopback wires its own outputs)
  ModemOutputs outputs_;    // as last told to the line
  bool fifoEnabled_ = false;
  int triggerLevel_ = 1;

  UartFifo rx_;
  UartFifo tx_;
  bool threPending_ = false;
  bool timeoutPending_ = false;
  EventId timeoutEvent_ = 0;
  int64_t eventDueNs_ = -1;
  DeviceEvents events_;

  // The receiver shift register, while a character is arriving.
  bool rsrBusy_ = false;
  UartFifoEntry rsr_;
  int64_t rsrFreeAtNs_ = 0;  // when the last character finished arriving
  // The transmitter shift register: busy while a character is shifting out,
  // held when the line refused the finished character.
  bool tsrBusy_ = false;
  bool tsrHeld_ = false;
  uint8_t tsr_ = 0;
  int64_t tsrFreeAtNs_ = 0;  // when the last character finished leaving
};

}  // namespace pc
