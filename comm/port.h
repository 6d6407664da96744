// The serial library's port record, its table of driver operations and its
// status word. One driver fills the whole table at a time; every port
// operation goes through it, so the rest of the program never knows whether
// a UART or a resident FOSSIL serves the line.
#pragma once
#include <cstdint>

#include "pc/core/memory.h"
// lineStatus, modemStatus and modemControl hold the UART's register bits
// (a FOSSIL reports its status in the same layout); their names are there.
#include "pc/serial/uart_registers.h"

// Option bits of ComPort::flags.
constexpr uint16_t PartialStrings = 0x0001;     // a string reception may take a partial string
constexpr uint16_t KeepTerminator = 0x0002;     // the terminator stays on a received string
constexpr uint16_t CaselessMatch = 0x0008;      // terminators and awaited texts ignore case
constexpr uint16_t RestoreOnClose = 0x0010;     // closing restores the UART as found
constexpr uint16_t DropLinesOnClose = 0x0020;   // closing drops DTR and RTS
constexpr uint16_t RaiseLinesOnOpen = 0x0040;   // a full open raises DTR and RTS
constexpr uint16_t SlaveInterrupt = 0x1000;     // IRQ 8-15; kept by the driver
constexpr uint16_t FossilTxWait = 0x2000;       // FOSSIL transmit waits for room
constexpr uint16_t FossilExactTxFree = 0x4000;  // FOSSIL reports the exact free space
constexpr uint16_t FossilTxSlack = 0x8000;      // one byte left in the FOSSIL counts as empty

// Bit 2 is set as well, as it always was; nothing tests it.
constexpr uint16_t DefaultPortFlags = 0x0077;
constexpr uint16_t ProtectedFlags = SlaveInterrupt;

// Parity codes.
constexpr uint8_t kParityNone = 0;
constexpr uint8_t kParityOdd = 1;
constexpr uint8_t kParityEven = 2;
constexpr uint8_t kParityMark = 3;
constexpr uint8_t kParitySpace = 4;

constexpr uint8_t kDefaultXonChar = 0x11;
constexpr uint8_t kDefaultXoffChar = 0x13;

// A UART's registers and its IRQ's vector as captured on a base address.
struct UartState {
  uint8_t interruptEnable = 0;
  uint8_t modemControl = 0;
  uint8_t lineControl = 0;
  uint8_t divisorLow = 0;
  uint8_t divisorHigh = 0;
  uint8_t interruptId = 0;  // captured only on a 16550A
  pc::FarPtr vector;
};

// Values of txHeld.
constexpr uint8_t kTxNotHeld = 0;
constexpr uint8_t kTxHeldByLines = 1;
constexpr uint8_t kTxHeldByXoff = 2;

struct ComPort;
using PortCloseProc = void (*)(ComPort*& port);
using PortErrorProc = void (*)(uint32_t errorData, uint16_t& code);
using PortAbortCheck = bool (*)();

// One open port, on the heap from its driver's open to its driver's close.
struct ComPort {
  uint16_t baseAddress = 0;
  uint16_t flags = 0;
  uint16_t rxSize = 0;
  uint16_t rxCount = 0;
  uint16_t txSize = 0;
  uint16_t txCount = 0;
  uint16_t overflowCount = 0;  // bytes dropped on a full receive ring since the last report
  uint16_t swStopMark = 0;
  uint16_t swResumeMark = 0;
  uint16_t hwStopMark = 0;
  uint16_t hwResumeMark = 0;
  int32_t baudRate = 0;
  uint8_t* rxBuffer = nullptr;
  uint8_t* rxHead = nullptr;  // where the interrupt handler stores the next byte
  uint8_t* rxTail = nullptr;  // next byte to hand out
  uint8_t* rxEnd = nullptr;
  uint8_t* txBuffer = nullptr;
  uint8_t* txHead = nullptr;  // where the next queued byte goes
  uint8_t* txTail = nullptr;  // next byte to send
  uint8_t* txEnd = nullptr;
  uint8_t portIndex = 0;
  uint8_t vectorNumber = 0;
  uint8_t irqLine = 0;
  uint8_t ierValue = 0;
  uint8_t registrySlot = 0;  // 1 to 36
  uint8_t entrySlot = 0;     // UART interrupt entry 1 to 8
  uint8_t modemStatus = 0;   // change bits 0, 1 and 3 sticky until cleared
  uint8_t modemControl = 0;
  uint8_t lineStatus = 0;  // collected since last cleared
  uint8_t lineControl = 0;
  uint8_t swFlowOptions = 0;  // bit 0 send XOFF/XON, bit 1 obey XOFF/XON
  bool heldByXoff = false;
  bool xoffSent = false;
  uint8_t xonChar = kDefaultXonChar;
  uint8_t xoffChar = kDefaultXoffChar;
  bool txIdle = true;    // no transmit-empty interrupt is awaited: a new byte is started by hand
  bool txIntOn = false;  // the transmit-empty interrupt is enabled
  // The receive ring can be searched without taking bytes out (true for the
  // UART's own ring; a FOSSIL hands out one byte at a time), so a string
  // reception can look for its terminator before it takes anything.
  bool canPeek = false;
  // Set for an 8250B, whose interrupt handler ends without the kick every
  // other type gets: interrupt enable written 0 and back, so that a cause
  // still pending raises the line again for the edge-triggered 8259.
  bool noIerKick = false;
  uint8_t parity = 0;
  uint8_t dataBits = 8;
  uint8_t stopBits = 1;
  // Why the transmit ring is not being sent: kTxNotHeld, kTxHeldByLines (a
  // gating modem status line is not at its required level) or
  // kTxHeldByXoff (the remote's XOFF is obeyed); the flow state reports it.
  uint8_t txHeld = kTxNotHeld;
  // The levels the gating lines of msrGate must have for sending to go on,
  // as modem status bits: sending holds while (modemStatus XOR msrRequired)
  // AND msrGate is not 0.
  uint8_t msrRequired = 0;
  // The modem status lines that gate sending (CTS 10h, DSR 20h); 0 when
  // hardware flow does not hold the transmitter.
  uint8_t msrGate = 0;
  // The DTR (bit 0) and RTS (bit 1) levels that let the remote send: what
  // the throttling lines of mcrFlowMask go back to when a receive flush
  // lifts the block.
  uint8_t mcrGoLevels = 0;
  uint8_t mcrFlowMask = 0;  // modem control lines that throttle the remote: DTR 1, RTS 2
  bool rxBlocked = false;   // the throttling lines are turned off
  // After an error report CommStatus keeps only the code, its reported class
  // (the 10000) taken off; false at every open, and nothing sets it.
  bool stripClass = false;
  PortCloseProc closeProc = nullptr;
  PortErrorProc errorProc = nullptr;
  uint32_t errorData = 0;
  PortAbortCheck abortCheck = nullptr;
  UartState savedState;
};

// Bits of swFlowOptions.
constexpr uint8_t kSwFlowSendXoff = 0x01;  // throttle the remote with XOFF/XON
constexpr uint8_t kSwFlowObeyXoff = 0x02;  // stop sending on the remote's XOFF

// The 29 operations a driver provides, in slot order.
struct PortDriverTable {
  void (*OpenPortFull)(ComPort*& port, uint8_t index, int32_t speed, uint8_t parity,
                       uint8_t dataBits, uint8_t stopBits, uint16_t rxSize, uint16_t txSize,
                       uint16_t flags);
  void (*OpenPort)(ComPort*& port, uint8_t index, uint16_t rxSize, uint16_t txSize);
  void (*ClosePort)(ComPort*& port);
  void (*SetLine)(ComPort& port, int32_t speed, uint8_t parity, uint8_t dataBits, uint8_t stopBits);
  void (*GetLine)(ComPort& port, int32_t& speed, uint8_t& parity, uint8_t& dataBits,
                  uint8_t& stopBits, bool fromHardware);
  void (*SetModemLines)(ComPort& port, bool dtr, bool rts);
  void (*GetModemLines)(ComPort& port, bool& dtr, bool& rts);
  void (*ReceiveChar)(ComPort& port, uint8_t& byte);
  void (*PeekChar)(ComPort& port, uint8_t& byte, uint16_t position);
  void (*TransmitChar)(ComPort& port, uint8_t byte);
  void (*StartTransmitter)(ComPort& port);
  bool (*ReceiveReady)(ComPort& port);
  bool (*TransmitReady)(ComPort& port);
  void (*SendBreak)(ComPort& port);
  void (*ActivatePort)(ComPort& port, bool setVector);
  void (*DeactivatePort)(ComPort& port, bool restoreVector);
  void (*SaveUartState)(ComPort& port, UartState& state);
  void (*RestoreUartState)(ComPort& port, const UartState& state);
  void (*ReportError)(ComPort& port, uint16_t code);
  uint8_t (*ReadLineStatus)(ComPort& port);
  uint8_t (*ReadModemStatus)(ComPort& port);
  void (*SetHardwareFlow)(ComPort& port, bool on, uint16_t stopMark, uint16_t resumeMark,
                          uint16_t options);
  uint8_t (*HardwareFlowState)(ComPort& port);
  void (*SetSoftwareFlow)(ComPort& port, bool on, uint16_t stopMark, uint16_t resumeMark,
                          uint8_t options);
  uint8_t (*SoftwareFlowState)(ComPort& port);
  void (*SetFlowChars)(ComPort& port, uint8_t xon, uint8_t xoff, bool resume);
  void (*BufferStatus)(ComPort& port, uint16_t& rxFree, uint16_t& txFree, uint16_t& rxUsed,
                       uint16_t& txUsed);
  void (*FlushBuffers)(ComPort& port, bool receive, bool transmit);
  void (*SetPortAddress)(uint8_t index, uint16_t base, uint8_t irq, uint8_t vector);
};

// The one table in force.
extern PortDriverTable PortDriver;

// Status of the last port operation; 0 is success. Reported codes usually
// carry 10000 added, so callers compare it modulo 10000.
extern uint16_t CommStatus;

// Status codes.
constexpr uint16_t kReportedClass = 10000;
constexpr uint16_t kCommOk = 0;
constexpr uint16_t kCommNoMemory = 8;
constexpr uint16_t kCommNoSlot = 2900;
constexpr uint16_t kCommOverrun = 2901;
constexpr uint16_t kCommParityError = 2902;
constexpr uint16_t kCommFramingError = 2903;
constexpr uint16_t kCommDataLost = 2921;
constexpr uint16_t kCommNothingReceived = 2922;
constexpr uint16_t kCommTimeout = 2923;
constexpr uint16_t kCommStringIncomplete = 2924;
constexpr uint16_t kCommStringTooLong = 2925;
constexpr uint16_t kCommAborted = 2926;
constexpr uint16_t kCommNoFossil = 2950;
constexpr uint16_t kCommFossilLineRefused = 8900;
constexpr uint16_t kCommOutOfRange = 8901;
constexpr uint16_t kCommBadSpeed = 8903;
constexpr uint16_t kCommBadArgument = 8904;
constexpr uint16_t kCommNoDriver = 8905;
constexpr uint16_t kCommNoUart = 8906;
constexpr uint16_t kCommFossilParity = 8907;
constexpr uint16_t kCommCannotSearch = 8910;
constexpr uint16_t kCommNotWithFossil = 8911;

constexpr uint16_t Reported(uint16_t code) { return uint16_t(code + kReportedClass); }

// The error handler and abort check a port gets at open.
void IgnorePortError(uint32_t errorData, uint16_t& code);
bool NeverAbort();

// The common error report of every driver: CommStatus takes the code, the
// port's own handler (if any) hears of it, stripClass drops the 10000.
void ReportError(ComPort& port, uint16_t code);

// Open ports, slots 1 to 36: 1 to 8 for UART ports, 9 to 36 for FOSSIL ports.
constexpr uint8_t kRegistrySlots = 36;
constexpr uint8_t kFirstUartSlot = 1;
constexpr uint8_t kLastUartSlot = 8;
constexpr uint8_t kFirstFossilSlot = 9;
extern ComPort* PortRegistry[kRegistrySlots + 1];  // index 0 unused

// Lowest empty registry slot from first to last, or 0 when all are taken.
uint8_t FindEmptyRegistrySlot(uint8_t first, uint8_t last);
// Closes every port still registered, slot by slot.
void CloseAllPorts();
// Start-up of the port layer: the null driver in the table, the registry
// emptied, CloseAllPorts in the exit chain.
void InitPortLayer();

// Driver-independent port operations.
void FlushReceive(ComPort& port);
void FlushTransmit(ComPort& port);
uint16_t ReceiveCount(ComPort& port);
void EnableHardwareFlow(ComPort& port, uint16_t stopMark, uint16_t resumeMark, uint16_t options);
void SetDTR(ComPort& port, bool on);
void SetRTS(ComPort& port, bool on);
uint8_t TakeModemStatus(ComPort& port, uint8_t keepMask);
bool CarrierDetect(ComPort& port);
bool TransmitterEmpty(ComPort& port);
void SetPortFlags(ComPort& port, uint16_t bits);
void ClearPortFlags(ComPort& port, uint16_t bits);
bool TestPortFlags(ComPort& port, uint16_t bits);
