// Pieces of the UART driver shared between its files.
#pragma once
#include <cstdint>

#include "comm/port.h"
#include "pc/core/io_bus.h"
#include "pc/core/memory.h"
#include "pc/serial/uart_registers.h"

// The interrupt enable values the driver writes: all but the transmitter
// while a port is active, all four while it has bytes to send.
constexpr uint8_t kIerWhileActive =
    pc::kIerReceivedData | pc::kIerLineStatus | pc::kIerModemStatus;      // 0Dh
constexpr uint8_t kIerWhileSending = kIerWhileActive | pc::kIerThrEmpty;  // 0Fh

inline uint8_t UartIn(uint16_t base, uint16_t reg) { return pc::InPort(uint16_t(base + reg)); }
inline void UartOut(uint16_t base, uint16_t reg, uint8_t value) {
  pc::OutPort(uint16_t(base + reg), value);
}

bool RegistersPlausible(uint16_t base);
bool IerWritable(uint16_t base);
bool IsPs2Machine();

// Interrupt vectors through DOS (int 21h functions 35h and 25h).
pc::FarPtr GetVectorThroughDos(uint8_t vector);
void SetVectorThroughDos(uint8_t vector, pc::FarPtr handler);

// The register save and restore on a base address.
void SaveUartRegisters(uint16_t base, UartState& state);
void RestoreUartRegisters(uint16_t base, const UartState& state);
// The three port tables and the COM3/COM4 mode at their start-up values.
void ResetUartTables();
// First port index whose table base is this one, or -1.
int PortIndexForBase(uint16_t base);

// Reads line status, modem status, receive buffer and identification so no
// interrupt cause is left pending, keeping nothing.
void DrainUartCauses(uint16_t base);

void TransmitNext(ComPort& port);
void SendNow(ComPort& port, uint8_t byte);

// Interrupt entries 1 to 8, one per UART registry slot.
uint8_t TakeInterruptEntry();  // 0 when all are in use
void FreeInterruptEntry(uint8_t entry);
pc::FarPtr InterruptEntryAddress(uint8_t entry);
void FreeAllInterruptEntries();
// The common part of the handler for one port.
void ServeUartInterrupt(ComPort& port);

// Operations the driver puts into the table.
void UartOpenPortFull(ComPort*& port, uint8_t index, int32_t speed, uint8_t parity,
                      uint8_t dataBits, uint8_t stopBits, uint16_t rxSize, uint16_t txSize,
                      uint16_t flags);
void UartOpenPort(ComPort*& port, uint8_t index, uint16_t rxSize, uint16_t txSize);
void UartClosePort(ComPort*& port);
void UartSetLine(ComPort& port, int32_t speed, uint8_t parity, uint8_t dataBits, uint8_t stopBits);
void UartGetLine(ComPort& port, int32_t& speed, uint8_t& parity, uint8_t& dataBits,
                 uint8_t& stopBits, bool fromHardware);
void UartSetModemLines(ComPort& port, bool dtr, bool rts);
void UartGetModemLines(ComPort& port, bool& dtr, bool& rts);
void UartReceiveChar(ComPort& port, uint8_t& byte);
void UartPeekChar(ComPort& port, uint8_t& byte, uint16_t position);
void UartTransmitChar(ComPort& port, uint8_t byte);
void UartStartTransmitter(ComPort& port);
bool UartReceiveReady(ComPort& port);
bool UartTransmitReady(ComPort& port);
void UartSendBreak(ComPort& port);
void UartActivatePort(ComPort& port, bool setVector);
void UartDeactivatePort(ComPort& port, bool restoreVector);
void UartSaveUartState(ComPort& port, UartState& state);
void UartRestoreUartState(ComPort& port, const UartState& state);
uint8_t UartReadLineStatus(ComPort& port);
uint8_t UartReadModemStatus(ComPort& port);
void UartSetHardwareFlow(ComPort& port, bool on, uint16_t stopMark, uint16_t resumeMark,
                         uint16_t options);
uint8_t UartHardwareFlowState(ComPort& port);
void UartSetSoftwareFlow(ComPort& port, bool on, uint16_t stopMark, uint16_t resumeMark,
                         uint8_t options);
uint8_t UartSoftwareFlowState(ComPort& port);
void UartSetFlowChars(ComPort& port, uint8_t xon, uint8_t xoff, bool resume);
void UartBufferStatus(ComPort& port, uint16_t& rxFree, uint16_t& txFree, uint16_t& rxUsed,
                      uint16_t& txUsed);
void UartFlushBuffers(ComPort& port, bool receive, bool transmit);
void UartSetPortAddress(uint8_t index, uint16_t base, uint8_t irq, uint8_t vector);
