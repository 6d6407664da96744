// Registers of the 8250/16450/16550 family as offsets from the base
// address, and the values this driver writes to them.
#pragma once
#include <cstdint>

constexpr uint16_t kUartData = 0;             // receive buffer / transmit holding / divisor low
constexpr uint16_t kUartInterruptEnable = 1;  // also divisor high with DLAB
constexpr uint16_t kUartInterruptId = 2;      // read; FIFO control on write
constexpr uint16_t kUartFifoControl = 2;
constexpr uint16_t kUartLineControl = 3;
constexpr uint16_t kUartModemControl = 4;
constexpr uint16_t kUartLineStatus = 5;
constexpr uint16_t kUartModemStatus = 6;
constexpr uint16_t kUartScratch = 7;
constexpr uint16_t kUartDivisorLow = 0;
constexpr uint16_t kUartDivisorHigh = 1;

constexpr uint8_t kLcrDlab = 0x80;
constexpr uint8_t kLcrBreak = 0x40;
constexpr uint8_t kLcrDataBitsMask = 0x03;
constexpr uint8_t kLcrTwoStopBits = 0x04;
constexpr uint8_t kLcrParityMask = 0x38;
constexpr int kLcrParityShift = 3;

// Interrupt enable: received data, transmit holding empty, line status,
// modem status.
constexpr uint8_t kIerReceivedData = 0x01;
constexpr uint8_t kIerTransmitEmpty = 0x02;
constexpr uint8_t kIerLineStatus = 0x04;
constexpr uint8_t kIerModemStatus = 0x08;
constexpr uint8_t kIerWhileActive = kIerReceivedData | kIerLineStatus | kIerModemStatus;  // 0Dh
constexpr uint8_t kIerWhileSending = kIerWhileActive | kIerTransmitEmpty;                 // 0Fh

// Interrupt identification.
constexpr uint8_t kIirNonePending = 0x01;
constexpr uint8_t kIirCauseMask = 0x06;
constexpr uint8_t kIirLineStatusCause = 0x06;
constexpr uint8_t kIirReceivedDataCause = 0x04;  // with bit 3 also the FIFO time-out
constexpr uint8_t kIirTransmitEmptyCause = 0x02;
constexpr uint8_t kIirModemStatusCause = 0x00;
constexpr uint8_t kIirFifoBits = 0xC0;
constexpr int kIirFifoShift = 6;

// FIFO control.
constexpr uint8_t kFifoEnable = 0x01;
constexpr uint8_t kFifoDisable = 0x00;
constexpr uint8_t kFifoTrigger1 = 0x01;
constexpr uint8_t kFifoTrigger4 = 0x41;
constexpr uint8_t kFifoTrigger8 = 0x81;
constexpr uint8_t kFifoTrigger14 = 0xC1;

constexpr uint8_t kScratchTestValue = 0xF0;

// Bits that read 0 on every UART of the family.
constexpr uint8_t kIerReservedBits = 0xF0;
constexpr uint8_t kIirReservedBits = 0x30;
constexpr uint8_t kMcrReservedBits = 0xE0;

// The divisor of a speed: the UART's clock over 16.
constexpr int32_t kUartMaxSpeed = 115200;
constexpr int32_t kUartMinSpeed = 10;

// The 8259s.
constexpr uint8_t kPicEndOfInterrupt = 0x20;
constexpr uint8_t kCascadeMaskClear = 0xFB;  // unmasks IRQ 2 on the master
