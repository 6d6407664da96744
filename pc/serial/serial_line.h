// The two sides of a serial connector. A port (a UART or the resident
// FOSSIL's port) is on one side; on the other sits whatever the cable leads
// to: a modem, a host line, a scripted peer in a test. Neither side does
// host I/O through this interface; bytes, line errors and the modem lines
// cross it as calls, with back-pressure both ways.
#pragma once
#include <cstddef>
#include <cstdint>

namespace pc {

// Levels the far end drives into the port's modem-status inputs.
struct ModemInputs {
  bool cts = false;
  bool dsr = false;
  bool ri = false;
  bool dcd = false;
  bool operator==(const ModemInputs&) const = default;
};

// Levels of the port's outputs as the far end sees them.
struct ModemOutputs {
  bool dtr = false;
  bool rts = false;
  bool breakOn = false;  // the line is held spacing
  bool operator==(const ModemOutputs&) const = default;
};

// Errors that come with a received character.
enum ReceiveError : uint8_t {
  kReceiveOk = 0,
  kReceiveParityError = 0x01,
  kReceiveFramingError = 0x02,
  kReceiveBreak = 0x04,  // a break: the character is a NUL
};

class SerialPortEnd;

// The far end of the cable, as a port sees it.
class SerialLine {
 public:
  virtual ~SerialLine() = default;
  // The line is plugged into a port (or unplugged: nullptr). The line keeps
  // the pointer to push its bytes and lines into the port.
  virtual void Attach(SerialPortEnd* port) { port_ = port; }
  // A character the port has finished sending. False: the line cannot take
  // it now; the port keeps it and offers it again after the line calls
  // SerialPortEnd::LineReady().
  virtual bool TakeByte(uint8_t byte) = 0;
  // The port's receiver has room again: the line may push its next byte.
  virtual void PortReady() {}
  // The port's DTR, RTS or break changed.
  virtual void OutputsChanged(ModemOutputs outputs) {}
  // Characters the line took from the port and still holds on their way to
  // the far end (a host line's output not yet written to its socket or
  // device, a modem's not yet sent): to the port they are still on the wire.
  virtual size_t HeldBytes() const { return 0; }

 protected:
  SerialPortEnd* port_ = nullptr;
};

// The port, as the far end sees it.
class SerialPortEnd {
 public:
  virtual ~SerialPortEnd() = default;
  // True while the receiver can start on another character. A paced port
  // takes one character per character time; an unpaced one whenever it has
  // room.
  virtual bool CanReceive() const = 0;
  // Starts receiving a character. False when the port could not take it
  // (CanReceive was false): the line keeps the byte and waits for PortReady.
  virtual bool ReceiveByte(uint8_t byte, uint8_t errors = kReceiveOk) = 0;
  virtual void SetModemInputs(ModemInputs inputs) = 0;
  // The line can take bytes again after refusing one.
  virtual void LineReady() = 0;
  virtual ModemOutputs Outputs() const = 0;
  // Speed as programmed, for a modem's CONNECT message.
  virtual uint32_t BitsPerSecond() const = 0;
};

}  // namespace pc
