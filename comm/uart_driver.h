// Ports driven directly through their UARTs, with interrupt-driven receive
// and transmit rings and flow control by modem lines or XON/XOFF.
#pragma once
#include <cstdint>

#include "comm/port.h"

// UART type codes.
constexpr uint8_t kUartNone = 0;
constexpr uint8_t kUart8250B = 1;        // no scratch register
constexpr uint8_t kUart16450 = 2;        // scratch register, no FIFO
constexpr uint8_t kUart16550 = 3;        // FIFO reported unusable
constexpr uint8_t kUart16550A = 4;       // working FIFO
const char* UartTypeName(uint8_t type);  // "No UART", "8250B", "8250A/16450", "16550", "16550A"

constexpr uint8_t kUartPorts = 8;
extern uint16_t portBaseTable[kUartPorts];
extern uint8_t portIrqTable[kUartPorts];
extern uint8_t portVectorTable[kUartPorts];

// How COM3 and COM4 are placed at open.
constexpr uint8_t kCom34AlwaysPs2 = 0;
constexpr uint8_t kCom34AlwaysIsa = 1;
constexpr uint8_t kCom34ByMachine = 2;
constexpr uint8_t kCom34AsSet = 3;
extern uint8_t com34AddressMode;

// Tests on a base address, also used before a port is opened.
uint8_t DetectUartType(uint16_t base, bool checkPresence);
bool FifoEnabled(uint16_t base);
void SetFifo(uint16_t base, bool enable, uint8_t triggerLevel);

// Start-up: the tables at their defaults, the interrupt entries free, the
// operations in the driver table.
void InitUartDriver();
void InstallUartDriver();
