// One port as the resident FOSSIL drives it: its own receive and transmit
// buffers between the program and the line, flow control by CTS/RTS and
// XON/XOFF, and the status words of the FOSSIL interface.
#pragma once
#include <cstdint>
#include <deque>

#include "pc/serial/device_events.h"
#include "pc/serial/serial_line.h"

namespace pc {

constexpr uint16_t kFossilReceiveBytes = 4096;
constexpr uint16_t kFossilTransmitBytes = 1024;

// Status (AH) and modem status (AL) bits of functions 00h, 01h, 03h.
constexpr uint8_t kFossilDataReady = 0x01;
constexpr uint8_t kFossilOverrun = 0x02;
constexpr uint8_t kFossilRoomToSend = 0x20;
constexpr uint8_t kFossilSendEmpty = 0x40;
constexpr uint8_t kFossilTimedOut = 0x80;
constexpr uint8_t kFossilModemAlwaysSet = 0x08;  // AL bit 3 is always 1
constexpr uint8_t kFossilCts = 0x10;
constexpr uint8_t kFossilDsr = 0x20;
constexpr uint8_t kFossilRi = 0x40;
constexpr uint8_t kFossilDcd = 0x80;

// Function 0Fh flow-control bits.
constexpr uint8_t kFossilObeyXonXoff = 0x01;  // the remote's XOFF stops sending
constexpr uint8_t kFossilCtsRts = 0x02;
constexpr uint8_t kFossilSendXonXoff = 0x08;  // XOFF the remote when the buffer fills

struct FossilPortSetup {
  bool paced = true;
  uint32_t bitsPerSecond = 38400;
  uint8_t lineControl = 0x03;  // as the UART's LCR: 8N1
};

class FossilPort : public SerialPortEnd {
 public:
  explicit FossilPort(const FossilPortSetup& setup);
  FossilPort(const FossilPort&) = delete;
  FossilPort& operator=(const FossilPort&) = delete;

  void AttachLine(SerialLine* line);
  SerialLine* line() const { return line_; }

  // The program's side.
  void SetLine(uint32_t bitsPerSecond, uint8_t lineControl);
  uint32_t bitsPerSecond() const { return bitsPerSecond_; }
  uint8_t lineControl() const { return lineControl_; }
  uint8_t LineStatus() const;   // AH
  uint8_t ModemStatus() const;  // AL
  // Clears the overrun bit once reported.
  void NoteStatusRead() { overrun_ = false; }
  bool Transmit(uint8_t byte);  // false: the buffer is full
  bool Receive(uint8_t& byte);  // false: nothing there
  bool Peek(uint8_t& byte) const;
  void PurgeInput();
  void PurgeOutput();
  void SetDtr(bool on);
  void SetBreak(bool on);
  void SetFlowControl(uint8_t flags);
  size_t receiveUsed() const { return rx_.size(); }
  // What is still to leave: the buffer, the character being sent and what
  // the line holds on its way, at most the buffer's size.
  size_t transmitUsed() const;

  // SerialPortEnd
  bool CanReceive() const override;
  bool ReceiveByte(uint8_t byte, uint8_t errors) override;
  void SetModemInputs(ModemInputs inputs) override;
  void LineReady() override;
  ModemOutputs Outputs() const override { return outputs_; }
  uint32_t BitsPerSecond() const override { return bitsPerSecond_; }

 private:
  int64_t CharTime() const;
  size_t LineHeldBytes() const;
  // As in the UART: while one of this port's events runs, the time it was
  // due, so that characters back to back keep the exact rate.
  int64_t Now() const;
  void Store(uint8_t byte);
  void StartSending();
  void FinishSending(int64_t atNs);
  void RunEvent(int64_t dueNs, void (FossilPort::*step)(int64_t));
  void FinishReceiving(int64_t atNs);
  void UpdateReceiveFlow();
  void UpdateOutputs(ModemOutputs outputs);

  bool paced_;
  uint32_t bitsPerSecond_;
  uint8_t lineControl_;
  SerialLine* line_ = nullptr;
  std::deque<uint8_t> rx_;
  std::deque<uint8_t> tx_;
  bool overrun_ = false;
  uint8_t flow_ = 0;
  ModemInputs inputs_;
  ModemOutputs outputs_{true, true, false};  // DTR and RTS as the BBS left them
  bool rtsHeldOff_ = false;                  // RTS lowered because the receive buffer fills
  bool xoffSent_ = false;
  bool heldByXoff_ = false;
  uint8_t pendingFlowChar_ = 0;  // XON or XOFF to send before the data

  bool receiving_ = false;
  uint8_t incoming_ = 0;
  int64_t receiveFreeAtNs_ = 0;
  bool sending_ = false;
  bool held_ = false;  // the line refused the character
  uint8_t outgoing_ = 0;
  int64_t sendFreeAtNs_ = 0;
  int64_t eventDueNs_ = -1;
  DeviceEvents events_;
};

}  // namespace pc
